#include "app/results_files.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <filesystem>
#include <system_error>

#include "app/session.h"
#include "instrument/errors.h"

namespace marlix {

namespace {

const QString kFixedLogName = QStringLiteral("MarlixLog.txt");
const QString kCsvName = QStringLiteral("MarlixLog.csv");

// The log this pass writes; ArchiveLog must pick the same one.
QString passLogName(const Session& s) {
    return s.window.state().uniqueName && !s.UniqueLogName.isEmpty() ? s.UniqueLogName
                                                                     : kFixedLogName;
}

void ensureFolder(const QString& path) {
    // std::filesystem rather than QDir: it tells why the folder could not be made.
    std::error_code ec;
    std::filesystem::create_directories(
        std::filesystem::path(QFile::encodeName(path).toStdString()), ec);
    if (ec) {
        throw FileError(QStringLiteral("Cannot create folder \"%1\": %2")
                            .arg(path, QString::fromLocal8Bit(ec.message())));
    }
}

}  // namespace

void OpenResultFiles(Session& s) {
    const QDateTime now = s.now();
    if (s.window.state().uniqueName) {
        ensureFolder(s.ResultsPath);
        s.UniqueLogName = QStringLiteral("MarlixLog_") +
                          QLocale::c().toString(now, QStringLiteral("yyyyMMddHHmm")) +
                          QStringLiteral(".txt");
    }
    s.ResultsLog.open(s.ResultsPath + passLogName(s));
    s.ResultsCsv.open(s.ResultsPath + kCsvName);

    const InstrumentInfo& info = s.info;
    const QString when = GeneralDateTime(now);
    const QString version = ProgramVersion(s.RevisionText);

    LineFile& log = s.ResultsLog;
    log.writeLine(QStringLiteral("          Operator's Check Results"));
    log.writeLine(QStringLiteral("Model: ") + info.Model + QStringLiteral("   Serial: ") +
                  info.Serial + QStringLiteral("   FW: ") + info.FirmwareRev);
    log.writeLine(QStringLiteral("Options: ") + info.Options);
    log.writeLine(QStringLiteral("Performed on: ") + when);
    log.writeLine(QStringLiteral("Marlix Version: ") + version);
    log.writeLine(QString(51, QLatin1Char('=')));

    LineFile& csv = s.ResultsCsv;
    csv.writeLine(QStringLiteral("Operator's Check Results - Model, ") + info.Model);
    csv.writeLine(QStringLiteral("Serial, ") + info.Serial);
    csv.writeLine(QStringLiteral("Firmware, ") + info.FirmwareRev);
    // The option list must stay one field.
    csv.writeLine(QStringLiteral("Options, ") +
                  QString(info.Options).replace(QLatin1Char(','), QLatin1Char(' ')));
    csv.writeLine(QStringLiteral("Performed, ") + when);
    csv.writeLine(QStringLiteral("Marlix Version, ") + version);
    csv.writeLine(QStringLiteral("---------,----------"));
}

void CloseResultFiles(Session& s) {
    const QString verdict = s.AnyFail ? QStringLiteral("FAIL") : QStringLiteral("PASS");
    s.ResultsLog.writeLine(QString());
    s.ResultsLog.writeLine(QString(22, QLatin1Char('=')));
    s.ResultsLog.writeLine(QStringLiteral("[MARLIX RESULT] ") + verdict);
    s.ResultsLog.close();
    s.ResultsCsv.writeLine(QStringLiteral("MARLIX RESULT, ") + verdict);
    s.ResultsCsv.close();
}

QString ArchiveLog(Session& s) {
    const QString source = s.ResultsPath + passLogName(s);
    const QString first = ArchiveBaseName(s.now(), s.AnyFail);
    const QString stem = first.chopped(4);  // without ".txt"
    {
        // QFile::copy would only say that it could not open the log; ask here
        // to get the system's reason.
        QFile log(source);
        if (!log.open(QIODevice::ReadOnly)) {
            throw FileError(
                QStringLiteral("Cannot copy \"%1\": %2").arg(source, log.errorString()));
        }
    }
    // Two passes ending in the same minute would otherwise share a name.
    constexpr int kMostCopies = 999;
    for (int copy = 1; copy <= kMostCopies; ++copy) {
        const QString name =
            copy == 1 ? first : QStringLiteral("%1 (%2).txt").arg(stem, QString::number(copy));
        const QString target = s.ResultsPath + name;
        // QFile::copy never replaces a file, not even one that appears after
        // its own check: the copy is written unnamed and only then linked
        // under the name, which fails if the name is taken. A refusal because
        // the name exists moves on to the next name.
        QFile file(source);
        if (file.copy(target)) return name;
        const QFileInfo existing(target);
        if (!existing.exists() && !existing.isSymLink()) {
            throw FileError(QStringLiteral("Cannot copy \"%1\" to \"%2\": %3")
                                .arg(source, target, file.errorString()));
        }
    }
    throw FileError(QStringLiteral("Cannot copy \"%1\": %2 archive copies of \"%3\" exist already")
                        .arg(source, QString::number(kMostCopies), first));
}

}  // namespace marlix
