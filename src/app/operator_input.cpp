#include "app/operator_input.h"

#include "app/loop_mode.h"
#include "app/prompts.h"
#include "app/run_driver.h"
#include "app/session.h"
#include "app/window_handlers.h"

namespace marlix {

namespace {

bool available(const Session& s, const OperatorAction& a) {
    const WindowState& w = s.window.state();
    // A modal box takes every click until it is answered.
    if (w.box) {
        return a.kind == ActionKind::Default ||
               (a.kind == ActionKind::Ok && w.box->buttons == BoxButtons::Ok) ||
               ((a.kind == ActionKind::Yes || a.kind == ActionKind::No) &&
                w.box->buttons == BoxButtons::YesNo);
    }
    switch (a.kind) {
        case ActionKind::Begin:
            return w.beginVisible && w.beginEnabled && !s.inBegin;
        case ActionKind::Continue:
            return w.continueVisible;
        case ActionKind::Pause:
            return w.pauseVisible;
        case ActionKind::ViewResults:
            return w.viewVisible;
        case ActionKind::Trend:  // the instrument's history is known once start-up found it
            return !s.ResultsPath.isEmpty();
        case ActionKind::Yes:
        case ActionKind::No:
        case ActionKind::Ok:
            return false;
        case ActionKind::Default:
            return w.continueVisible || (w.focus == Focus::Begin && w.beginVisible &&
                                         w.beginEnabled && !s.inBegin) ||
                   (w.focus != Focus::Begin && w.focus != Focus::Continue);
        default:
            return true;
    }
}

void answer(Session& s, BoxAnswer a) {
    s.boxAnswer = a;
    s.window.state().box.reset();
    s.window.notifyChanged();
}

// A text box holds at most this many characters, as typed.
QString boxText(const QString& text, int maxLength) { return text.left(maxLength); }

void apply(Session& s, const OperatorAction& a) {
    WindowState& w = s.window.state();
    switch (a.kind) {
        case ActionKind::Begin: cmdBegin_Click(s); return;
        case ActionKind::Continue: cmdContinue_Click(s); return;
        case ActionKind::Pause: cmdPause_Click(s); return;
        case ActionKind::Exit: throw ProgramEnd{OperatorExitStatus(s)};
        case ActionKind::ViewResults: cmdView_Click(s); return;
        case ActionKind::Yes: answer(s, BoxAnswer::Yes); return;
        case ActionKind::No: answer(s, BoxAnswer::No); return;
        case ActionKind::Ok: answer(s, BoxAnswer::Ok); return;
        case ActionKind::Default:
            if (w.box) answer(s, w.box->buttons == BoxButtons::Ok ? BoxAnswer::Ok : BoxAnswer::Yes);
            else if (w.continueVisible) cmdContinue_Click(s);
            else if (w.focus == Focus::Begin) cmdBegin_Click(s);
            else if (w.focus == Focus::View && w.viewVisible) cmdView_Click(s);
            else if (w.focus == Focus::Exit) throw ProgramEnd{OperatorExitStatus(s)};
            return;
        case ActionKind::AllPorts: optPrompt_Click(s, a.on ? 0 : 1); return;
        case ActionKind::PauseOnFailure: w.pauseOnFailure = a.on; break;
        case ActionKind::UniqueName:
            if (w.uniqueNameEnabled) w.uniqueName = a.on;
            break;
        case ActionKind::ShowLimits: w.showLimits = a.on; break;
        case ActionKind::Looping:
            w.looping = a.on;
            chkLooping_Click(s);
            break;
        case ActionKind::Loops:
            if (w.loopsEnabled) w.loops = boxText(a.text, 4);
            break;
        case ActionKind::Interval:
            if (w.intervalEnabled) w.interval = boxText(a.text, 4);
            break;
        case ActionKind::InitDelay:
            if (w.initDelayEnabled) {
                w.initDelay = boxText(a.text, 2);
                txtInitDelay_Change(s);
            }
            break;
        case ActionKind::SweepWhileWaiting:
            if (w.sweepEnabled) w.sweepWhileWaiting = a.on;
            break;
        case ActionKind::ToggleLimits: lblHidden_DblClick(s); return;
        case ActionKind::ToggleWide: lblHidden2_DblClick(s); return;
        case ActionKind::Info: lblResults_Click(s, a.index); return;
        case ActionKind::About: mnuAbout_Click(s); return;
        case ActionKind::Help: mnuHelp_Click(s); return;
        case ActionKind::Advanced: mnuAdvanced_Click(s); return;
        case ActionKind::Trend: mnuTrend_Click(s); return;
    }
    s.window.notifyChanged();
}

// End of input: what a person walking away leaves behind. Only an operator
// wait gives it effect; in the middle of a run the run goes on first.
void applyEndOfInput(Session& s) {
    const WindowState& w = s.window.state();
    if (w.box) {
        answer(s, w.box->buttons == BoxButtons::YesNo ? BoxAnswer::No : BoxAnswer::Ok);
    } else if (w.continueVisible || (s.waitingIdle && !s.inBegin)) {
        throw ProgramEnd{OperatorExitStatus(s)};
    }
}

}  // namespace

bool HandleOperatorInput(Session& s) {
    WindowModel& window = s.window;
    if (window.hasPending() && available(s, window.peek())) {
        apply(s, window.take());
        return true;
    }
    // A command still held at the end of input while the program waits for
    // the operator can never be carried out: nothing else will happen.
    if (window.inputEnded()) applyEndOfInput(s);
    return false;
}

}  // namespace marlix
