#include "app/history_commands.h"

#include <QDir>
#include <QFileInfo>

#include "instrument/errors.h"
#include "app/history_locations.h"
#include "reports/fleet_sync.h"
#include "reports/history_files.h"

namespace marlix {

namespace {

void say(FILE* f, const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), f);
    std::fputc('\n', f);
    std::fflush(f);
}

QString valueAfter(QStringList& args, qsizetype i) {
    if (i + 1 >= args.size() || args.at(i + 1).startsWith(QLatin1String("--")))
        throw Failure(QStringLiteral("%1 needs a value").arg(args.at(i)));
    const QString value = args.at(i + 1);
    args.remove(i, 2);
    return value;
}

}  // namespace

std::optional<HistoryCommand> TakeHistoryCommand(QStringList& args) {
    std::optional<HistoryCommand> command;
    const auto set = [&](HistoryCommand::Kind kind) {
        if (command && command->kind != kind)
            throw Failure(QStringLiteral("Give one of --sync-history, --export-history, --trend"));
        if (!command) command = HistoryCommand{};
        command->kind = kind;
    };
    HistoryCommand options;
    bool optionsGiven = false;
    for (qsizetype i = 0; i < args.size();) {
        const QString& a = args.at(i);
        if (a == QLatin1String("--sync-history")) {
            set(HistoryCommand::Kind::Sync);
            args.remove(i);
        } else if (a == QLatin1String("--export-history")) {
            set(HistoryCommand::Kind::Export);
            args.remove(i);
        } else if (a == QLatin1String("--trend")) {
            set(HistoryCommand::Kind::Trend);
            args.remove(i);
        } else if (a == QLatin1String("--serial")) {
            options.serial = valueAfter(args, i);
            optionsGiven = true;
        } else if (a == QLatin1String("--out")) {
            options.out = valueAfter(args, i);
            optionsGiven = true;
        } else if (a == QLatin1String("--top")) {
            bool ok = false;
            options.top = valueAfter(args, i).toInt(&ok);
            if (!ok || options.top < 0) throw Failure(QStringLiteral("--top needs a count of 0 or more"));
            optionsGiven = true;
        } else {
            ++i;
        }
    }
    if (optionsGiven && !command)
        throw Failure(QStringLiteral("--serial, --out and --top go with --trend or --export-history"));
    if (command) {
        const HistoryCommand::Kind kind = command->kind;
        *command = options;
        command->kind = kind;
        for (qsizetype i = 0; i < args.size(); ++i) {
            if (args.at(i).compare(QLatin1String("/ResourceName"), Qt::CaseInsensitive) == 0) {
                command->resource = valueAfter(args, i);
                break;
            }
        }
    }
    return command;
}

QList<TrendSeries> LoadTrends(const QString& historyFile, const QString& serial, QString* error) {
    if (!QFileInfo::exists(historyFile)) return {};
    return BuildTrends(ReadHistory({historyFile}, serial, error));
}

int RunHistoryCommand(const HistoryCommand& command, AnalyzerFactory& factory,
                      const TrendPictureWriter& writePicture, FILE* out, FILE* err) {
    const QStringList roots = HistoryRoots(factory, command.resource);
    const QStringList files = HistoryFiles(roots);
    if (command.kind == HistoryCommand::Kind::Sync) return SyncHistory(files, out, err);

    QString error;
    QList<PassRecord> passes = ReadHistory(files, command.serial, &error);
    if (!error.isEmpty()) say(err, QStringLiteral("Error: ") + error.trimmed());
    if (command.kind == HistoryCommand::Kind::Export) {
        for (const PassRecord& p : passes) {
            const QByteArray line = PassJsonLine(p) + '\n';
            std::fwrite(line.constData(), 1, size_t(line.size()), out);
        }
        std::fflush(out);
        return error.isEmpty() ? 0 : 2;
    }

    const QString serial = TrendSerial(passes, command.serial);
    QList<PassRecord> mine;
    for (const PassRecord& p : passes)
        if (p.serial == serial) mine << p;
    if (mine.isEmpty()) {
        QStringList shown;
        for (const QString& root : roots) shown << QLatin1Char('"') + QDir::toNativeSeparators(root) + QLatin1Char('"');
        say(err, QStringLiteral("Error: no recorded passes%1 under %2.")
                     .arg(serial.isEmpty() ? QString() : QStringLiteral(" of serial ") + serial,
                          shown.join(QLatin1String(" or "))));
        return 2;
    }
    QList<TrendSeries> trends = BuildTrends(mine);
    if (command.out.isEmpty()) {
        say(out, TrendTable(trends));
        return 0;
    }
    if (!writePicture) {
        say(err, QStringLiteral("Error: this build has no plots; --trend without --out prints the table."));
        return 2;
    }
    const qsizetype all = trends.size();
    if (command.top > 0 && trends.size() > command.top) trends = trends.mid(0, command.top);
    const QString title =
        QStringLiteral("%1 %2: %3 passes, %4 of %5 measurements, closest to a limit first")
            .arg(mine.last().model, serial, QString::number(mine.size()),
                 QString::number(trends.size()), QString::number(all));
    if (!writePicture(trends, title, command.out, &error)) {
        say(err, QStringLiteral("Error: ") + error);
        return 2;
    }
    return 0;
}

}  // namespace marlix
