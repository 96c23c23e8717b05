/*
 * Runs loop mode around the passes. LoopSetUp reads the Loops, Interval and Init Delay boxes into
 * the session settings at Begin, then waits out the initial delay. After each pass, RecordLoopPass
 * stores the verdict and archive name in LoopResult at the current LoopNumber and shows them in
 * the analyzer title. WaitBetweenPasses then counts down the interval unless the last loop is
 * done, and EndOfLoopRun shows the closing prompt. The two click handlers keep the loop controls
 * in step with the Looping box and the delay limit.
 */
#include "app/loop_mode.h"

#include <cstdlib>

#include "app/prompts.h"
#include "app/run_driver.h"
#include "app/session.h"
#include "app/model_table.h"
#include "instrument/number_text.h"
#include "app/session_helpers.h"

namespace marlix {

namespace {

// A text box number: the leading number, rounded half to even.
int boxNumber(const QString& text) {
    const double value = RoundHalfEven(LeadingNumber(text), 0);
    // Clamped to the 16-bit range, so "99999" gives 32767 and the qint16 settings built from it
    // cannot overflow.
    return static_cast<int>(std::clamp(value, -32768.0, 32767.0));
}

void setAnalyzerTitle(Session& s, const QString& title) {
    s.analyzer.app->GetActiveWindow()->SetWindowTitle(title);
}

void holdSweepUnlessSweeping(Session& s) {
    // With Sweep while Waiting on, the analyzer keeps sweeping untouched.
    if (s.window.state().sweepWhileWaiting) return;
    s.analyzer.app->markIdleUntilPreset();
    // The active channel is fetched afresh each time and kept in the session before the
    // single-sweep call.
    s.analyzer.activeChannel = s.analyzer.app->GetActiveChannel();
    s.analyzer.activeChannel->TriggerSingleSweep(false);
}

}  // namespace

void chkLooping_Click(Session& s) {
    WindowState& w = s.window.state();
    // The three loop controls follow the Looping box, while Init Delay stays enabled either way.
    w.loopsEnabled = w.intervalEnabled = w.sweepEnabled = w.looping;
    w.initDelayEnabled = true;
    s.window.notifyChanged();
}

void txtInitDelay_Change(Session& s) {
    WindowState& w = s.window.state();
    // Caps the delay at 64 seconds, so "90" becomes "64".
    if (LeadingNumber(w.initDelay) > 64) w.initDelay = QStringLiteral("64");
    s.window.notifyChanged();
}

void LoopSetUp(Session& s) {
    SessionSettings& st = s.settings;
    WindowState& w = s.window.state();
    st.Looping = st.AutoRun = st.LoopWait = true;
    // A negative count is taken as positive, and the min keeps abs(-32768) = 32768 at 32767.
    st.LoopCount = static_cast<qint16>(std::min(std::abs(boxNumber(w.loops)), 32767));
    // The interval is at least one minute, so "0" or "-3" gives 1.
    st.LoopInterval = static_cast<qint16>(std::max(boxNumber(w.interval), 1));
    w.loopCounterVisible = true;
    // Makes the same choice that turning All Ports on makes in the operator's actions.
    optPrompt_Click(s, 0);
    const int initDelay = boxNumber(w.initDelay);
    if (initDelay > 5) UserMsgBox(s, QStringLiteral("Waiting for initial time delay..."));
    // The delay is in seconds and Delay takes milliseconds, so 10 gives 10000.
    if (initDelay > 0) Delay(s, initDelay * 1000);
}

void RecordLoopPass(Session& s, const QString& archiveName) {
    const int n = s.LoopNumber;
    // Column 1 holds the archive name and column 0 the verdict.
    s.LoopResult[n][1] = archiveName;
    // The pass's failure already counts in the loop's verdict: it was taken
    // at the verdict, so no wait in between can lose it.
    const QString number = QStringLiteral("Loop# = ") + QString::number(n);
    if (s.outcome.anyLoopFailed()) {
        s.LoopResult[n][0] = QStringLiteral("FAIL");
        setAnalyzerTitle(s, number + QStringLiteral("  FAIL!"));
        // Nothing here sets the counter colour back, so once a loop has failed it stays flagged.
        s.window.state().loopCounterColour = colours::LoopsFailed;
    } else {
        s.LoopResult[n][0] = QStringLiteral("Pass");
        setAnalyzerTitle(s, number + QStringLiteral("  Pass"));
    }
    s.window.notifyChanged();
}

void WaitBetweenPasses(Session& s) {
    RcvrDisp(s);
    holdSweepUnlessSweeping(s);
    // After the last loop the display and sweep hold still happen, but no interval is waited.
    if (s.LoopNumber == s.settings.LoopCount) return;
    const int minutes = s.settings.LoopInterval;
    // Counts down by minutes: with an interval of 3 it shows 3, 2 and 1, each followed by 60000 ms
    // of idle delay.
    for (int m = 1; m <= minutes; ++m) {
        UserMsgBox(s, QStringLiteral("Waiting ") + QString::number(minutes - m + 1) +
                          QStringLiteral(" min. for next loop..."));
        IdleDelay(s, 60000);
        holdSweepUnlessSweeping(s);
    }
}

void EndOfLoopRun(Session& s) {
    // Without /EXIT the program now waits for Exit, also in an automatic run.
    const auto show = s.settings.ExitWhenDone ? UserMsgBox : UserMsgWaits;
    if (s.outcome.anyLoopFailed()) {
        show(s, QStringLiteral("All loops completed, but one or more loops failed.  "
                               "Press Exit when ready."));
        s.window.state().promptColour = colours::PromptFailedPass;
        s.window.notifyChanged();
    } else {
        show(s, QStringLiteral("All loops completed and Marlix passed.  Press Exit when "
                               "ready."));
    }
}

}  // namespace marlix
