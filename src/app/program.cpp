#include "app/program.h"

#include "app/prompts.h"
#include "app/run_driver.h"
#include "app/session.h"
#include "app/startup.h"
#include "app/exit_record.h"
#include "app/history.h"
#include "app/history_end.h"
#include "app/status_file.h"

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

void endWithError(Session& s, const QString& description) {
    closeFilesAsTheyStand(s);
    s.outcome.errorEnds(description, s.AnyFail);
    emit s.window.errorShown(description);
    if (s.window.errorsInBoxes()) {
        // The box only holds the program open; its answer changes nothing.
        ShowMessageBox(s, {QStringLiteral("Marlix"), description, BoxIcon::Critical,
                           BoxButtons::Ok});
    }
}

}  // namespace

int RunProgram(Session& s, const QString& commandLine) {
    try {
        try {
            Form_Load(s, commandLine);
            s.waitingIdle = true;
            s.waitFor(-1, [] { return false; });
        } catch (const ProgramEnd& end) {
            s.waitingIdle = false;
            if (end.unload) Form_Unload(s);
        }
    } catch (const Failure& failure) {
        endWithError(s, failure.description());
    } catch (const std::exception& e) {
        endWithError(s, QString::fromLocal8Bit(e.what()));
    }
    // A caller polls the status file for "Finished": a pass that will never
    // get its verdict must end it too, with no result.
    if (s.outcome.verdictMissing() && !s.ResultsPath.isEmpty()) {
        try {
            WriteStatusFile(s, QStringLiteral("UNFINISHED"));
        } catch (const Failure& failure) {
            // The first error is the one to report.
            if (s.outcome.stage() != RunStage::Error) endWithError(s, failure.description());
        }
    }
    // Every error that ends the program is reported, also one that a box of
    // the run has shown already.
    if (s.outcome.stage() == RunStage::Error) emit s.window.errorEnded(s.outcome.errorDescription());
    RecordPassEnd(s);
    EndHistory(s);
    if (!s.ResultsPath.isEmpty()) emit s.window.finished(s.ResultsPath);
    return s.outcome.exitStatus();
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
