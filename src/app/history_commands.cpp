/*
 * Takes the history switches out of the command line and runs them in place of the check. Sync
 * hands the history files found to SyncHistory and export hands them to ExportHistory. Trend feeds
 * passes into a TrendBuilder and either prints a table or passes the ranked series to the given
 * picture writer. TakeHistoryCommand must run first; RunHistoryCommand then finds the files
 * through HistoryRoots, or for --fleet reads the database that MARLIX_HISTORY names. Errors go to
 * err and give exit status 2. LoadTrends and LoadTrendsInBackground give a running check the same
 * trend for one instrument.
 */
#include "app/history_commands.h"

#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <memory>

#include "instrument/errors.h"
#include "app/history_locations.h"
#include "reports/fleet_sync.h"
#include "reports/fleet_trend.h"
#include "reports/fleet_url.h"
#include "reports/history_store.h"
#include "reports/history_cursor.h"
#include "reports/history_files.h"

namespace marlix {

namespace {

// Each line is written in the local 8-bit encoding and flushed at once, so lines on out and err
// keep their order.
void say(FILE* f, const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), f);
    std::fputc('\n', f);
    std::fflush(f);
}

// Removes switch i and its value from args, so the caller's index then points at the next unread
// argument. A missing value, or one that begins with --, throws Failure.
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
    // Giving the same command twice is allowed; a second, different command throws.
    const auto set = [&](HistoryCommand::Kind kind) {
        if (command && command->kind != kind)
            throw Failure(QStringLiteral("Give one of --sync-history, --export-history, --trend"));
        if (!command) command = HistoryCommand{};
        command->kind = kind;
    };
    // Options are gathered apart and copied into the command only at the end, because they may
    // come before the command switch.
    HistoryCommand options;
    bool optionsGiven = false;
    // Recognized switches are removed in place, so i moves on only past arguments left for the
    // check.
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
        } else if (a == QLatin1String("--fleet")) {
            options.fleet = true;
            optionsGiven = true;
            args.remove(i);
        } else if (a == QLatin1String("--since")) {
            const QString text = valueAfter(args, i);
            // An ISO date-time is tried first, then a bare ISO date, which is taken as midnight
            // UTC of that day.
            options.since = QDateTime::fromString(text, Qt::ISODate);
            if (!options.since.isValid()) {
                const QDate day = QDate::fromString(text, Qt::ISODate);
                if (day.isValid()) options.since = QDateTime(day, QTime(0, 0), Qt::UTC);
            }
            if (!options.since.isValid())
                throw Failure(QStringLiteral("--since needs a date such as 2026-01-31"));
            optionsGiven = true;
        } else if (a == QLatin1String("--top")) {
            bool ok = false;
            options.top = valueAfter(args, i).toInt(&ok);
            // A count of 0 is allowed and means every plot.
            if (!ok || options.top < 0) throw Failure(QStringLiteral("--top needs a count of 0 or more"));
            optionsGiven = true;
        } else {
            ++i;
        }
    }
    if (optionsGiven && !command)
        throw Failure(
            QStringLiteral("--serial, --since, --fleet, --out and --top go with --trend or --export-history"));
    // --fleet is accepted only with --trend.
    if (options.fleet && command && command->kind != HistoryCommand::Kind::Trend)
        throw Failure(QStringLiteral("--fleet goes with --trend"));
    if (command) {
        const HistoryCommand::Kind kind = command->kind;
        *command = options;
        command->kind = kind;
        // The first /ResourceName, matched in any case, is removed with its value, which limits
        // the histories read. It is looked for only when a history command was given.
        for (qsizetype i = 0; i < args.size(); ++i) {
            if (args.at(i).compare(QLatin1String("/ResourceName"), Qt::CaseInsensitive) == 0) {
                command->resource = valueAfter(args, i);
                break;
            }
        }
    }
    return command;
}

// Matched without case, so ".PNG" passes too.
bool TrendPictureNameOk(const QString& path) {
    return path.endsWith(QLatin1String(".png"), Qt::CaseInsensitive) ||
           path.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive);
}

namespace {

QDateTime windowStart(const QDateTime& since) {
    // An invalid value means kTrendDays days back from now, in UTC.
    return since.isValid() ? since : QDateTime::currentDateTimeUtc().addDays(-kTrendDays);
}

// One instrument's passes since `since`, read a pass at a time.
TrendReport readTrends(const QStringList& files, const QString& serial, const QDateTime& since,
                       const QString& model = {}) {
    TrendReport report;
    PassFilter filter;
    filter.serial = serial;
    filter.model = model;
    filter.since = since;
    TrendBuilder builder;
    // The callback returns true so that every matching pass is read; read errors land in
    // report.error.
    ForEachPass(files, filter, [&](const PassRecord& p) {
        builder.add(p);
        return true;
    }, &report.error);
    report.passes = builder.passCount();
    // Trimmed, so an empty model leaves just the serial.
    report.instrument = (builder.model() + QLatin1Char(' ') + serial).trimmed();
    report.trends = builder.finish();
    return report;
}

}  // namespace

TrendReport LoadTrends(const QString& historyFile, const QString& serial) {
    // A history file that does not exist gives an empty report without being opened.
    if (!QFileInfo::exists(historyFile)) return {};
    return readTrends({historyFile}, serial, windowStart({}));
}

void LoadTrendsInBackground(QObject* context, const QString& historyFile, const QString& serial,
                            std::function<void(const TrendReport&)> done) {
    auto report = std::make_shared<TrendReport>();
    // The report sits in a shared pointer held by both lambdas, so it lives until the later of the
    // thread and the handler is done with it.
    QThread* worker = QThread::create([historyFile, serial, report] { *report = LoadTrends(historyFile, serial); });
    // Delivered on the context's thread, and not at all once it is gone.
    QObject::connect(worker, &QThread::finished, context, [report, done = std::move(done)] { done(*report); });
    // The thread object deletes itself once it has finished.
    QObject::connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start(QThread::LowPriority);
}

namespace {

// Every instrument of the fleet database ranked; the top ones drawn, one
// series (its worst measurement) per instrument.
int runFleetTrend(const HistoryCommand& command, const TrendPictureWriter& writePicture, FILE* out,
                  FILE* err) {
    const QString url = qEnvironmentVariable("MARLIX_HISTORY");
    if (url.isEmpty()) {
        say(err, QStringLiteral("Error: MARLIX_HISTORY names no fleet database to read."));
        return 2;
    }
    QString error;
    const auto target = ParseFleetUrl(url, &error);
    if (!target) {
        say(err, QStringLiteral("Error: ") + error + QLatin1Char('.'));
        return 2;
    }
    bool permission = false;
    // permission picks the wording of the error: a role that is refused, or a database that cannot
    // be reached.
    const auto fleet = HistoryStore::openFleet(*target, &error, &permission);
    if (!fleet) {
        say(err, QStringLiteral("Error: the fleet history %1 %2: %3")
                     .arg(target->shown,
                          permission ? QStringLiteral("refuses this role") : QStringLiteral("cannot be reached"),
                          error));
        return 2;
    }
    const QDateTime since = windowStart(command.since);
    QList<InstrumentTrend> instruments = BuildFleetTrends(*fleet, since, &error);
    // A read error is reported, but whatever instruments were read are still shown.
    if (!error.isEmpty()) say(err, QStringLiteral("Error: ") + error.trimmed());
    if (instruments.isEmpty()) {
        say(err, QStringLiteral("Error: no recorded passes since %1 in the fleet history %2.")
                     .arg(since.toUTC().toString(QStringLiteral("yyyy-MM-dd")), target->shown));
        return 2;
    }
    int passes = 0;
    for (const InstrumentTrend& i : instruments) passes += i.passes;
    const QString heading = QStringLiteral("Fleet %1: %2 instruments, %3 since %4")
                                .arg(target->shown, QString::number(instruments.size()), PassCount(passes),
                                     since.toUTC().toString(QStringLiteral("yyyy-MM-dd")));
    if (command.out.isEmpty()) {
        say(out, FleetTrendTable(instruments, heading));
        // Even when the table is printed, a partial read still returns 2.
        return error.isEmpty() ? 0 : 2;
    }
    // The count is taken before the list is cut, so the title can say "the first N of all".
    const qsizetype all = instruments.size();
    // Example: --top 12 with 30 instruments draws the first 12; --top 0 draws all 30.
    if (command.top > 0 && instruments.size() > command.top) instruments = instruments.mid(0, command.top);
    QList<TrendSeries> drawn;
    for (const InstrumentTrend& i : instruments) {
        // Each instrument is drawn by its worst series, with its model and serial put before the
        // description.
        TrendSeries t = i.worst;
        t.description = i.model + QLatin1Char(' ') + i.serial + QStringLiteral(": ") + t.description;
        drawn << t;
    }
    const QString title = QStringLiteral("%1, the first %2 of %3.\n%4")
                              .arg(heading, QString::number(drawn.size()), QString::number(all),
                                   TrendRankingText());
    if (!writePicture(drawn, title, command.out, &error)) {
        say(err, QStringLiteral("Error: ") + error);
        return 2;
    }
    return 0;
}

}  // namespace

int RunHistoryCommand(const HistoryCommand& command, AnalyzerFactory& factory,
                      const TrendPictureWriter& writePicture, FILE* out, FILE* err) {
    // The roots are those of /ResourceName when it was given, otherwise every results folder on
    // this computer.
    const QStringList roots = HistoryRoots(factory, command.resource);
    const QStringList files = HistoryFiles(roots);
    // Sync needs none of the options and returns SyncHistory's own status.
    if (command.kind == HistoryCommand::Kind::Sync) return SyncHistory(files, out, err);

    QString error;
    if (command.kind == HistoryCommand::Kind::Export) {
        ExportHistory(files, command.serial, out, &error);
        if (!error.isEmpty()) say(err, QStringLiteral("Error: ") + error.trimmed());
        return error.isEmpty() ? 0 : 2;
    }

    // The picture name is checked before any history is read.
    if (!command.out.isEmpty() && !TrendPictureNameOk(command.out)) {
        say(err, QStringLiteral("Error: cannot write a picture named \"%1\": give a name ending in "
                                ".png or .svg.")
                     .arg(command.out));
        return 2;
    }
    // A null writer means the build cannot draw; only the table is possible.
    if (!command.out.isEmpty() && !writePicture) {
        say(err, QStringLiteral("Error: this build has no plots; --trend without --out prints the table."));
        return 2;
    }
    if (command.fleet) return runFleetTrend(command, writePicture, out, err);
    // Without --serial, the latest serial recorded in the files is used, and any error from that
    // lookup is reported with the read errors.
    const QString serial = command.serial.isEmpty() ? LatestSerial(files, &error) : command.serial;
    const QDateTime since = windowStart(command.since);
    TrendReport report = readTrends(files, serial, since);
    // Errors are reported, but the trend still goes on with the passes that were read.
    if (!error.isEmpty() || !report.error.isEmpty())
        say(err, QStringLiteral("Error: ") + (error + report.error).trimmed());
    // No passes at all gives status 2, and the message names every folder that was searched.
    if (report.passes == 0) {
        QStringList shown;
        for (const QString& root : roots) shown << QLatin1Char('"') + QDir::toNativeSeparators(root) + QLatin1Char('"');
        say(err, QStringLiteral("Error: no recorded passes%1 since %2 under %3.")
                     .arg(serial.isEmpty() ? QString() : QStringLiteral(" of serial ") + serial,
                          since.toUTC().toString(QStringLiteral("yyyy-MM-dd")), shown.join(QLatin1String(" or "))));
        return 2;
    }
    QList<TrendSeries> trends = report.trends;
    if (command.out.isEmpty()) {
        say(out, TrendTable(trends, report.instrument, report.passes));
        return 0;
    }
    const qsizetype all = trends.size();
    // Example: --top 12 with 40 series keeps the first 12, and the title says "12 of 40
    // measurements".
    if (command.top > 0 && trends.size() > command.top) trends = trends.mid(0, command.top);
    const QString title = QStringLiteral("%1: %2, %3 of %4 measurements.\n%5")
                              .arg(report.instrument, PassCount(report.passes),
                                   QString::number(trends.size()), QString::number(all),
                                   TrendRankingText());
    if (!writePicture(trends, title, command.out, &error)) {
        say(err, QStringLiteral("Error: ") + error);
        return 2;
    }
    return 0;
}

}  // namespace marlix
