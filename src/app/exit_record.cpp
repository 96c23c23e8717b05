#include "app/exit_record.h"

#include <QLocale>

#include "app/session.h"

namespace marlix {

namespace {

QString longTime(const QTime& time) {
    // The locale's long time form, without the time zone the analyzer's
    // title has no room for.
    QString format = QLocale().timeFormat(QLocale::LongFormat);
    format.remove(QLatin1Char('t'));
    return QLocale().toString(time, format.trimmed());
}

}  // namespace

QString ExitTitle(const Session& s, const QDateTime& now) {
    if (!s.settings.AutoRun) return {};
    // An error that ended the run leaves the failed form: nothing may claim
    // a pass for a check that did not finish for that reason.
    const bool failed = s.outcome.reportsFailure();
    if (s.settings.Looping) {
        return failed ? QStringLiteral("Marlix LOOP completed. FAILED!")
                      : QStringLiteral("Marlix LOOP completed. Passed.");
    }
    return failed ? QStringLiteral("Last Marlix FAILED! - at ") + longTime(now.time()) +
                           QLatin1Char('.')
                     : QStringLiteral("Last Marlix passed.");
}

void Form_Unload(Session& s) {
    s.ResultsLog.close();
    AnalyzerObjects& a = s.analyzer;
    try {
        a.parser.reset();
        a.activeChannel.reset();
        a.activeMeasurement.reset();
        if (a.app) {
            a.app->Preset();
            const QString title = ExitTitle(s, s.now());
            if (!title.isEmpty()) a.app->GetActiveWindow()->SetWindowTitle(title);
        }
    } catch (const Failure&) {
        // The analyzer has gone away; the program ends all the same.
    }
    a = AnalyzerObjects{};
    try {
        s.ResultsCsv.close();
    } catch (const Failure&) {
    }
}

}  // namespace marlix
