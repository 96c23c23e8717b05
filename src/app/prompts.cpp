/*
 * Puts prompts, the Continue button and modal boxes into the window state, then waits inside
 * s.waitFor until the operator's handlers change the session. The UserMsg variants differ only in
 * whether the prompt awaits the operator and whether a value line replaces it. WaitForContinue
 * ends when cmdContinue_Click sets ContinuePressed. ShowMessageBox ends when an answer is stored,
 * or, in a run that ends by itself, gives No or Ok after the countdown.
 */
#include "app/prompts.h"

#include "app/session.h"

namespace marlix {

namespace {

void showPrompt(Session& s, const QString& msg, bool awaitsOperator, bool awaitsValue) {
    WindowState& w = s.window.state();
    w.promptAwaitsOperator = awaitsOperator;
    w.promptAwaitsValue = awaitsValue;
    s.window.showPrompt(msg);
}

}  // namespace

void UserMsgBox(Session& s, const QString& msg) {
    showPrompt(s, msg, !RunEndsByItself(s), false);
}

void UserMsgWaits(Session& s, const QString& msg) { showPrompt(s, msg, true, false); }

void UserMsgGoesOn(Session& s, const QString& msg) { showPrompt(s, msg, false, false); }

void UserMsgHeading(Session& s, const QString& heading) {
    showPrompt(s, heading, !RunEndsByItself(s), true);
}

void UserMsgCont(Session& s, const QString& msg) {
    // Cleared first, so an earlier press cannot end this wait.
    s.ContinuePressed = false;
    UserMsgWaits(s, msg);
    WaitForContinue(s);
}

void WaitForContinue(Session& s) {
    ShowContinue(s);
    s.waitFor(-1, [&] { return s.ContinuePressed; });
    s.window.state().continueVisible = false;
    s.window.notifyChanged();
    s.clock.processEvents();
}

void ShowContinue(Session& s) {
    s.window.state().continueVisible = true;
    s.window.state().focus = Focus::Continue;
    s.window.notifyChanged();
}

void cmdContinue_Click(Session& s) {
    s.ContinuePressed = true;
    s.window.state().prompt.clear();
    s.window.notifyChanged();
}

void cmdPause_Click(Session& s) {
    s.window.state().pauseVisible = false;
    s.window.notifyChanged();
    // Pause hides itself during the Continue wait and comes back afterwards.
    UserMsgCont(s, QStringLiteral("\n\n                           Click 'Continue' when ready."));
    s.window.state().pauseVisible = true;
    s.window.notifyChanged();
}

void cmdExit_Click(Session& s) {
    s.outcome.exitPressed(s.AnyFail);
    throw ProgramEnd();
}

bool RunEndsByItself(const Session& s) {
    // AutoRun, unless AutoStay keeps the window open without ExitWhenDone.
    return s.settings.AutoRun && (!s.settings.AutoStay || s.settings.ExitWhenDone);
}

BoxAnswer ShowMessageBox(Session& s, const MessageBox& box) {
    const auto answered = [&] { return s.boxAnswer != BoxAnswer::None; };
    const bool timed = RunEndsByItself(s);
    // Reset before the box is shown, so a previous answer does not count.
    s.boxAnswer = BoxAnswer::None;
    WindowState& w = s.window.state();
    w.box = box;
    w.box->secondsLeft = timed ? kUnattendedBoxSeconds : -1;
    s.window.notifyChanged();
    emit s.window.messageBoxShown(*w.box);
    if (!timed) {
        s.waitFor(-1, answered);
        return s.boxAnswer;
    }
    // Each round waits up to 1000 ms, so secondsLeft goes from 60 down to 0 over 60 rounds.
    for (int left = kUnattendedBoxSeconds; left > 0 && !answered(); --left) {
        s.waitFor(1000, answered);
        if (answered()) break;
        w.box->secondsLeft = left - 1;
        s.window.notifyChanged();
    }
    if (!answered()) {
        // Never the answer that changes the analyzer (power limits stay on).
        s.boxAnswer = box.buttons == BoxButtons::YesNo ? BoxAnswer::No : BoxAnswer::Ok;
        w.box.reset();
        s.window.notifyChanged();
    }
    return s.boxAnswer;
}

}  // namespace marlix
