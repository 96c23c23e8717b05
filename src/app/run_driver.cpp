#include "app/run_driver.h"

#include "app/loop_mode.h"
#include "app/prompts.h"
#include "instrument/model_table.h"
#include "instrument/session_helpers.h"
#include "reports/results_files.h"
#include "reports/history.h"
#include "reports/loop_summary.h"
#include "reports/status_file.h"
#include "hardware_tests/result_recording.h"

namespace marlix {

namespace {

struct InBegin {
    explicit InBegin(Session& s) : s(s) { s.inBegin = true; }
    ~InBegin() { s.inBegin = false; }
    Session& s;
};

void showVerdict(Session& s) {
    WindowState& w = s.window.state();
    if (s.AnyFail) {
        WriteStatusFile(s, QStringLiteral("FAIL"));
        w.statusColour = colours::StatusFailed;
        w.promptColour = colours::PromptFailedPass;
        s.window.setStatus(QStringLiteral("Marlix Failed!"));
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
        UserMsgBox(s, QStringLiteral("Operator's Check is complete!\n\n"
                                     "Select 'View Results' if you want to view all the data.\n\n"
                                     "This test can be repeated by clicking on 'Begin'"));
        w.focus = Focus::Exit;
    }
    s.window.notifyChanged();
}

void endOfRunBlock(Session& s) {
    Delay(s, 1000);
    const QString archive = ArchiveLog(s);
    RecordHistoryArchive(s, archive);
    if (s.settings.Looping) RecordLoopPass(s, archive);
    Delay(s, 3000);
    s.window.state().promptColour = colours::PromptNeutral;
    s.window.notifyChanged();
    if (s.settings.LoopWait) {
        WaitBetweenPasses(s);
    } else {
        Delay(s, 7000);
    }
    if (!s.settings.Looping) throw ProgramEnd{FinalExitStatus(s)};
}

}  // namespace

void optPrompt_Click(Session& s, int index) {
    s.settings.AllPortsAtOnce = index == 0;
    s.window.state().allPortsAtOnce = index == 0;
    s.window.notifyChanged();
}

int FinalExitStatus(const Session& s) {
    if (s.settings.Looping && s.anyPassRun) return s.AnyLoopFailed ? 1 : 0;
    return s.anyPassRun && s.lastPassFailed ? 1 : 0;
}

int OperatorExitStatus(const Session& s) {
    const bool loopUnfinished = s.inBegin && s.settings.Looping &&
                                s.LoopNumber < s.settings.LoopCount;
    return s.passRunning || loopUnfinished ? 3 : FinalExitStatus(s);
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
    s.passRunning = true;
    WriteStatusFile(s, QStringLiteral("Started"));
    s.LoopNumber = static_cast<qint16>(s.LoopNumber + 1);
    w.loopCounter = QString::number(s.LoopNumber) + QStringLiteral(" of ") +
                    QString::number(s.settings.LoopCount);
    OpenResultFiles(s);
    BeginHistoryPass(s);
    w.pauseVisible = true;
    s.window.setStatus(QStringLiteral("Checking System"));

    if (w.resultLabelEnabled[0]) RunSystemTest(s);
    if (w.resultLabelEnabled[1]) RunPhaseLockTest(s);
    if (w.resultLabelEnabled[2]) RunReceiverCalTest(s);

    const qint16 ports = s.info.NumPorts;
    for (qint16 port = 1; port <= ports; ++port) {
        s.CurrentPort = port;
        s.PortPair = static_cast<qint16>((port - 1) / 2 + 1);
        s.window.setStatus(QStringLiteral("Checking Port ") + QString::number(port));
        if (port != 1 && !s.settings.AllPortsAtOnce) {
            UserMsgCont(s, QStringLiteral("Connect Short or Open to Port ") +
                               QString::number(port) +
                               QStringLiteral("\n\nPress 'Continue' when ready."));
        }
        RunReceiversTest(s);
        RunSourceAttenuatorTest(s);
        RunNoiseFloorTest(s);
        RunTraceNoiseTest(s);
        if (port % 2 == 1 && !s.info.SkipSweepStability) RunSweepStabilityTest(s);
    }

    CloseResultFiles(s);
    EndHistoryPass(s);
    w.pauseVisible = false;
    w.viewVisible = true;
    if (!s.settings.Looping) w.beginVisible = true;
    s.passRunning = false;
    s.anyPassRun = true;
    s.lastPassFailed = s.AnyFail;
    s.window.notifyChanged();
    showVerdict(s);

    if (s.settings.AutoRun && !s.settings.AutoStay) endOfRunBlock(s);
}

void cmdBegin_Click(Session& s) {
    InBegin guard(s);
    WindowState& w = s.window.state();
    w.beginVisible = false;
    w.uniqueNameEnabled = false;
    s.window.notifyChanged();
    if (w.looping) LoopSetUp(s);
    if (w.showLimits) s.settings.ShowSpecs = true;
    // A loop run of no passes has nothing to record; it runs one pass.
    if (s.settings.Looping && s.settings.LoopCount < 1) s.settings.LoopCount = 1;
    s.LoopNumber = 0;
    s.LoopResult = QList<std::array<QString, 2>>(s.settings.LoopCount + 1);
    do {
        RunPass(s);
    } while (s.LoopNumber < s.settings.LoopCount);
    if (s.settings.Looping) {
        EndOfLoopRun(s);
        WriteLoopSummary(s);
    }
    RcvrDisp(s);
    if (s.settings.ExitWhenDone) throw ProgramEnd{FinalExitStatus(s)};
}

}  // namespace marlix
