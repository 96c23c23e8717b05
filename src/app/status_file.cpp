#include "app/status_file.h"

#include <QLocale>
#include <QSaveFile>
#include <QSettings>
#include <QStringEncoder>

#include "app/session.h"
#include "instrument/errors.h"

namespace marlix {

namespace {

[[noreturn]] void fail(const QString& path, const QString& reason) {
    throw FileError(QStringLiteral("Cannot write \"%1\": %2").arg(path, reason));
}

// A reader polls this file while we run, so it is written beside the old one
// and renamed over it in one step.
void replaceFile(const QString& path, const QStringList& lines) {
    QStringEncoder encoder(QStringConverter::System);
    QByteArray bytes;
    for (const QString& line : lines) bytes += encoder(line + QLatin1String("\r\n"));

    QSaveFile file(path);
    // Unbuffered: a write the disk cuts short (full, or over the size limit)
    // must be seen here. Left in the buffer, it would fail inside commit(),
    // which then renames the short file over the good one all the same.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) fail(path, file.errorString());
    for (qint64 done = 0; done < bytes.size();) {
        const qint64 written = file.write(bytes.constData() + done, bytes.size() - done);
        if (written <= 0) {
            const QString reason = file.errorString();
            file.cancelWriting();
            fail(path, reason);
        }
        done += written;
    }
    if (!file.commit()) fail(path, file.errorString());
}

}  // namespace

void WriteStatusFile(Session& s, const QString& state) {
    QString status, result;
    if (state.compare(QLatin1String("STARTED"), Qt::CaseInsensitive) == 0) {
        status = QStringLiteral("Started");
        result = QStringLiteral("None");
    } else if (state.compare(QLatin1String("PASS"), Qt::CaseInsensitive) == 0) {
        status = QStringLiteral("Finished");
        result = QStringLiteral("PASS");
    } else if (state.compare(QLatin1String("FAIL"), Qt::CaseInsensitive) == 0) {
        status = QStringLiteral("Finished");
        result = QStringLiteral("FAIL");
    } else if (state.compare(QLatin1String("UNFINISHED"), Qt::CaseInsensitive) == 0) {
        // The program ends before the pass's verdict: the caller stops
        // waiting and sees that no verdict came.
        status = QStringLiteral("Finished");
        result = QStringLiteral("None");
    } else {
        return;
    }

    // Fixed forms, whatever the regional settings: callers parse these.
    const QLocale c = QLocale::c();
    const QDateTime stamp = s.now();
    const QString dateLine =
        QStringLiteral("[DATE] ") + c.toString(stamp, QStringLiteral("MM-dd-yyyy")) +
        QStringLiteral("  [TIME] ") + c.toString(stamp, QStringLiteral("HH:mm:ss"));
    const QString numDateLine = QStringLiteral("[NUMDATE]") + SerialDateText(s.now());
    replaceFile(s.ResultsPath + QStringLiteral("MarlixStatus.txt"),
                {QStringLiteral("[STATUS] ") + status, QStringLiteral("[RESULT] ") + result,
                 dateLine, numDateLine});

    QSettings settings(QStringLiteral("Marlix"), QStringLiteral("Marlix"));
    settings.beginGroup(QStringLiteral("STARTUP"));
    settings.setValue(QStringLiteral("Status"), status);
    settings.setValue(QStringLiteral("Result"), result);
    settings.setValue(QStringLiteral("NumDate"), SerialDateText(s.now()));
    settings.endGroup();
    settings.sync();
    if (settings.status() != QSettings::NoError) {
        throw FileError(
            QStringLiteral("Cannot write the settings \"%1\"").arg(settings.fileName()));
    }
}

}  // namespace marlix
