/*
 * Drives the check. Begin sets up the run outcome and the loop, then calls RunPass until
 * LoopNumber reaches LoopCount. Each pass resets the window and opens the result files. It then
 * runs the enabled system tests and four or five tests per port, closes the files and shows the
 * verdict. Automatic runs then archive the log and either throw ProgramEnd or go on to the next
 * pass. RunOutcome is told of every start and end, so the exit status follows from it.
 */
#include "app/run_driver.h"

#include "app/loop_mode.h"
#include "app/prompts.h"
#include "app/model_table.h"
#include "app/session_helpers.h"
#include "app/results_files.h"
#include "app/history.h"
#include "app/loop_summary.h"
#include "app/status_file.h"
#include "app/screen_pacing.h"
#include "hardware_tests/result_recording.h"

namespace marlix {

namespace {

// Keeps Session::inBegin true while cmdBegin_Click runs, and clears it even when a test or
// ProgramEnd throws out.
struct InBegin {
    explicit InBegin(Session& s) : s(s) { s.inBegin = true; }
    ~InBegin() { s.inBegin = false; }
    Session& s;
};

// Status file, colours, status text and default focus all follow AnyFail. The extra failure box is
// skipped in automatic runs, so nobody has to dismiss it.
void showVerdict(Session& s) {
    WindowState& w = s.window.state();
    if (s.AnyFail) {
        WriteStatusFile(s, QStringLiteral("FAIL"));
        w.statusColour = colours::StatusFailed;
        w.promptColour = colours::PromptFailedPass;
        s.window.setStatus(QStringLiteral("Marlix Failed!"));
        emit s.window.verdictShown();
        UserMsgBox(s, QStringLiteral(
                          "Operator's Check is complete, but one or more tests have failed!\n"
                          "You can select 'View Results' to review all test result data, or\n"
                          "you can repeat this test by clicking on 'Begin'\n\n"
                          "Click on the test name at right for a brief description of each "
                          "test."));
        if (!s.settings.AutoRun) {
            ShowMessageBox(s, {QStringLiteral("Marlix Failed!"),
                               QStringLiteral("Operators Check Failed!\nSee Marlix window for "
                                              "more information"),
                               BoxIcon::Exclamation, BoxButtons::Ok});
        }
        w.focus = Focus::View;
    } else {
        WriteStatusFile(s, QStringLiteral("PASS"));
        s.window.setStatus(QStringLiteral("Marlix Passed"));
        emit s.window.verdictShown();
        UserMsgBox(s, QStringLiteral("Operator's Check is complete!\n\n"
                                     "Select 'View Results' if you want to view all the data.\n\n"
                                     "This test can be repeated by clicking on 'Begin'"));
        w.focus = Focus::Exit;
    }
    s.window.notifyChanged();
}

// Reached only by automatic runs that do not stay. The log is archived and recorded in history,
// and in the loop record when looping, before the wait between passes. A single run ends the
// program here.
void endOfRunBlock(Session& s) {
    PaceScreen(s, PacingWait::BeforeArchive);
    const QString archive = ArchiveLog(s);
    RecordHistoryArchive(s, archive);
    if (s.settings.Looping) RecordLoopPass(s, archive);
    PaceScreen(s, PacingWait::AfterArchive);
    s.window.state().promptColour = colours::PromptNeutral;
    s.window.notifyChanged();
    if (s.settings.LoopWait) {
        WaitBetweenPasses(s);
    } else {
        PaceScreen(s, PacingWait::BeforeEnd);
    }
    if (!s.settings.Looping) throw ProgramEnd();
}

// The tests a pass runs, as RunPass runs them.
int testsInPass(const Session& s) {
    const std::array<bool, 8>& enabled = s.window.state().resultLabelEnabled;
    const int ports = s.info.NumPorts;
    // Must count exactly as RunPass runs. Three enabled system tests and 4 ports give 3 + 16 + 2
    // sweep-stability tests (ports 1 and 3) = 21.
    return int(enabled[0]) + int(enabled[1]) + int(enabled[2]) + 4 * ports +
           (s.info.SkipSweepStability ? 0 : (ports + 1) / 2);
}

}  // namespace

// Index 0 chooses all ports at once, which removes RunPass's per-port prompt; the window mirrors
// the choice.
void optPrompt_Click(Session& s, int index) {
    s.settings.AllPortsAtOnce = index == 0;
    s.window.state().allPortsAtOnce = index == 0;
    s.window.notifyChanged();
}

void RunPass(Session& s) {
    WindowState& w = s.window.state();
    w.cells.fill(CellState::NotTested);
    w.viewVisible = false;
    w.statusVisible = true;
    w.statusColour = colours::StatusRunning;
    w.promptColour = colours::PromptNeutral;
    s.window.notifyChanged();
    s.AnyFail = false;
    s.outcome.passStarts();
    // Up to the pass's first preset nothing the analyzer holds is used.
    if (s.analyzer.app) s.analyzer.app->markIdleUntilPreset();
    WriteStatusFile(s, QStringLiteral("Started"));
    // Passes are numbered from 1; cmdBegin_Click compares this with LoopCount to decide whether
    // another pass follows.
    s.LoopNumber = static_cast<qint16>(s.LoopNumber + 1);
    w.loopCounter = QString::number(s.LoopNumber) + QStringLiteral(" of ") +
                    QString::number(s.settings.LoopCount);
    OpenResultFiles(s);
    BeginHistoryPass(s);
    w.pauseVisible = true;

    const qint16 ports = s.info.NumPorts;
    int testsRun = 0;
    int port = 0;
    // Built from the live counters. During the system tests port is still 0, so both port and port
    // count show as 0.
    const auto progress = [&](int testIndex) {
        const bool looping = s.settings.Looping;
        return RunProgress{testsRun + 1, testsInPass(s), port, port ? int(ports) : 0,
                           looping ? s.LoopNumber : 0, looping ? s.settings.LoopCount : 0,
                           testIndex};
    };
    const auto run = [&](int testIndex, void (*test)(Session&)) {
        s.window.setProgress(progress(testIndex));
        test(s);
        ++testsRun;
    };
    const auto showStatus = [&](const QString& text) {
        w.progress = progress(-1);
        s.window.setStatus(text);
    };
    showStatus(QStringLiteral("Checking System"));

    if (w.resultLabelEnabled[0]) run(0, RunSystemTest);
    if (w.resultLabelEnabled[1]) run(1, RunPhaseLockTest);
    if (w.resultLabelEnabled[2]) run(2, RunReceiverCalTest);

    for (port = 1; port <= ports; ++port) {
        s.CurrentPort = static_cast<qint16>(port);
        // Ports pair up: ports 1 and 2 give PortPair 1, and ports 3 and 4 give PortPair 2.
        s.PortPair = static_cast<qint16>((port - 1) / 2 + 1);
        showStatus(QStringLiteral("Checking Port ") + QString::number(port));
        // The first port's standard is taken as already attached; later ports prompt only when the
        // standards are not on all ports at once.
        if (port != 1 && !s.settings.AllPortsAtOnce) {
            UserMsgCont(s, QStringLiteral("Connect Short or Open to Port ") +
                               QString::number(port) +
                               QStringLiteral("\n\nPress 'Continue' when ready."));
        }
        run(3, RunReceiversTest);
        run(4, RunSourceAttenuatorTest);
        run(5, RunNoiseFloorTest);
        run(6, RunTraceNoiseTest);
        // Sweep stability runs once per pair, on its odd port.
        if (port % 2 == 1 && !s.info.SkipSweepStability) run(7, RunSweepStabilityTest);
    }

    w.progress = {};
    CloseResultFiles(s);
    EndHistoryPass(s);
    w.pauseVisible = false;
    w.viewVisible = true;
    if (!s.settings.Looping) w.beginVisible = true;
    s.outcome.passEnds(s.AnyFail, s.LoopNumber >= s.settings.LoopCount);
    s.window.notifyChanged();
    showVerdict(s);

    if (s.settings.AutoRun && !s.settings.AutoStay) {
        endOfRunBlock(s);
    } else if (s.settings.Looping) {
        // The window stays open and no archive copy exists, but the pass's
        // verdict still counts towards the loop's.
        RecordLoopPass(s, QString());
    }
}

void cmdBegin_Click(Session& s) {
    InBegin guard(s);
    WindowState& w = s.window.state();
    w.beginVisible = false;
    w.uniqueNameEnabled = false;
    s.window.notifyChanged();
    s.outcome.runBegins(w.looping || s.settings.Looping);
    if (w.looping) LoopSetUp(s);
    if (w.showLimits) s.settings.ShowSpecs = true;
    // A loop run of no passes has nothing to record; it runs one pass.
    if (s.settings.Looping && s.settings.LoopCount < 1) s.settings.LoopCount = 1;
    s.LoopNumber = 0;
    // One row per pass, indexed by LoopNumber. LoopCount 3 gives rows 0 to 3.
    s.LoopResult = QList<std::array<QString, 2>>(s.settings.LoopCount + 1);
    // A do-while runs at least one pass, even when LoopCount is 0, as in a run that is not
    // looping.
    do {
        RunPass(s);
    } while (s.LoopNumber < s.settings.LoopCount);
    if (s.settings.Looping) {
        EndOfLoopRun(s);
        WriteLoopSummary(s);
    }
    RcvrDisp(s);
    if (s.settings.ExitWhenDone) throw ProgramEnd();
}

}  // namespace marlix
