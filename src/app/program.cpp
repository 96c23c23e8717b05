#include "app/program.h"

#include "app/prompts.h"
#include "app/run_driver.h"
#include "app/session.h"
#include "app/startup.h"
#include "reports/exit_record.h"

namespace marlix {

namespace {

void closeFilesAsTheyStand(Session& s) {
    for (LineFile* f : {&s.ResultsLog, &s.ResultsCsv}) {
        try {
            f->close();
        } catch (const Failure&) {
        }
    }
}

int endWithError(Session& s, const QString& description) {
    closeFilesAsTheyStand(s);
    emit s.window.errorShown(description);
    if (s.window.errorsInBoxes()) {
        // The box only holds the program open; its answer changes nothing.
        ShowMessageBox(s, {QStringLiteral("Marlix"), description, BoxIcon::Critical,
                           BoxButtons::Ok});
    }
    return 2;
}

}  // namespace

int RunProgram(Session& s, const QString& commandLine) {
    int status = 0;
    try {
        try {
            Form_Load(s, commandLine);
            s.waitingIdle = true;
            s.waitFor(-1, [] { return false; });
        } catch (const ProgramEnd& end) {
            s.waitingIdle = false;
            status = end.status.value_or(OperatorExitStatus(s));
            if (end.unload) Form_Unload(s);
        }
    } catch (const Failure& failure) {
        status = endWithError(s, failure.description());
    } catch (const std::exception& e) {
        status = endWithError(s, QString::fromLocal8Bit(e.what()));
    }
    if (!s.ResultsPath.isEmpty()) emit s.window.finished(s.ResultsPath);
    return status;
}

QString JoinCommandLine(const QStringList& arguments) {
    QStringList parts;
    bool quoteNext = false;
    for (const QString& arg : arguments) {
        parts << (quoteNext && !arg.contains(QLatin1Char('"')) ? QLatin1Char('"') + arg + QLatin1Char('"')
                                                               : arg);
        quoteNext = arg.compare(QLatin1String("/ResourceName"), Qt::CaseInsensitive) == 0 ||
                    arg.compare(QLatin1String("/InstrumentName"), Qt::CaseInsensitive) == 0;
    }
    return parts.join(QLatin1Char(' '));
}

}  // namespace marlix
