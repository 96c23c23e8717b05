/*
 * Turns the operator's queued actions into handler calls, one at a time from the front of the
 * window model's inbox. A command whose control another setting disables is refused. One that is
 * available now goes to apply, and any other is refused or held at the front, depending on whether
 * the model holds commands. available, disabledReason and notNow all judge by the same window
 * state and session flags, so they agree on what is possible. At the end of input, applyEndOfInput
 * answers an open box or ends an operator wait as Exit does.
 */
#include "app/operator_input.h"

#include "app/loop_mode.h"
#include "app/prompts.h"
#include "app/run_driver.h"
#include "app/session.h"
#include "app/test_table.h"
#include "app/window_handlers.h"

namespace marlix {

namespace {

bool available(const Session& s, const OperatorAction& a) {
    const WindowState& w = s.window.state();
    // A modal box takes every click until it is answered.
    if (w.box) {
        // While a box is open, only Default and the buttons the box actually has get through, and
        // everything else waits.
        return a.kind == ActionKind::Default ||
               (a.kind == ActionKind::Ok && w.box->buttons == BoxButtons::Ok) ||
               ((a.kind == ActionKind::Yes || a.kind == ActionKind::No) &&
                w.box->buttons == BoxButtons::YesNo);
    }
    switch (a.kind) {
        case ActionKind::Begin:
            // Not while inBegin, so a second Begin cannot start a nested one.
            return w.beginVisible && w.beginEnabled && !s.inBegin;
        case ActionKind::Continue:
            return w.continueVisible;
        case ActionKind::Pause:
            return w.pauseVisible;
        case ActionKind::ViewResults:
            return w.viewVisible;
        case ActionKind::Trend:  // the instrument's history is known once start-up found it
            // Trend needs ResultsPath, which is empty until start-up finds the instrument's
            // history.
            return !s.ResultsPath.isEmpty();
        case ActionKind::Yes:
        case ActionKind::No:
        case ActionKind::Ok:
            // Box answers with no box open are never available.
            return false;
        case ActionKind::Default:
            // Before start-up gives Begin the focus nothing has it: the line
            // waits like any other command rather than being used up.
            return w.continueVisible ||
                   (w.focus == Focus::Begin && w.beginVisible && w.beginEnabled && !s.inBegin) ||
                   (w.focus == Focus::View && w.viewVisible) || w.focus == Focus::Exit;
        default:
            // Settings, text boxes and menu commands are always available.
            return true;
    }
}

// Why a command's control is disabled by another setting; empty when it is
// not. Such a command would wait for ever, so it is never held.
QString disabledReason(const Session& s, const OperatorAction& a) {
    const WindowState& w = s.window.state();
    const auto offWhileNotLooping = [](const char* control) {
        return QStringLiteral("%1 is disabled while looping is off (looping on first)")
            .arg(QLatin1String(control));
    };
    switch (a.kind) {
        case ActionKind::Loops:
            return w.loopsEnabled ? QString() : offWhileNotLooping("# of Loops");
        case ActionKind::Interval:
            return w.intervalEnabled ? QString() : offWhileNotLooping("Interval (Min)");
        case ActionKind::InitDelay:
            return w.initDelayEnabled ? QString() : offWhileNotLooping("Init Delay (sec)");
        case ActionKind::SweepWhileWaiting:
            return w.sweepEnabled ? QString() : offWhileNotLooping("Sweep while Waiting");
        case ActionKind::UniqueName:
            return w.uniqueNameEnabled
                       ? QString()
                       : QStringLiteral("Use unique log name is disabled once a pass has begun");
        case ActionKind::Info:
            // An index outside 0..kTestCount-1 is not refused here and goes on to
            // lblResults_Click.
            return a.index < 0 || a.index >= kTestCount || w.resultLabelEnabled[a.index]
                       ? QString()
                       : TestTableName(a.index) +
                             QStringLiteral(" is greyed out on this analyzer, so it has no "
                                            "description");
        default:
            return {};
    }
}

// Why a command cannot be carried out at this moment, and what it waits for.
struct NotNow {
    // Text for commandRefused.
    QString reason;
    // Text for commandHeld, naming what the command waits for.
    QString waitsFor;
};

NotNow notNow(const Session& s, const OperatorAction& a) {
    const WindowState& w = s.window.state();
    if (w.box) {
        const QString answers = w.box->buttons == BoxButtons::YesNo ? QStringLiteral("yes or no")
                                                                    : QStringLiteral("ok");
        return {QStringLiteral("the message box \"%1\" waits for its answer (%2)")
                    .arg(w.box->title, answers),
                QStringLiteral("the message box to be answered")};
    }
    switch (a.kind) {
        case ActionKind::Begin:
            // Tells a running check apart from a Begin that is not offered yet.
            return {s.inBegin || s.outcome.stage() == RunStage::PassRunning ? QStringLiteral("the check is running")
                                               : QStringLiteral("Begin is not available yet"),
                    QStringLiteral("Begin")};
        case ActionKind::Continue:
            return {QStringLiteral("nothing waits for Continue"), QStringLiteral("Continue")};
        case ActionKind::Pause:
            return {QStringLiteral("Pause is shown only while a pass runs"), QStringLiteral("Pause")};
        case ActionKind::ViewResults:
            return {QStringLiteral("there are no results to view yet"),
                    QStringLiteral("View Results")};
        case ActionKind::Yes:
        case ActionKind::No:
            return {QStringLiteral("no question is shown"), QStringLiteral("a Yes/No question")};
        case ActionKind::Ok:
            return {QStringLiteral("no message box is shown"), QStringLiteral("a message box")};
        default:
            return {QStringLiteral("no button has the focus"),
                    QStringLiteral("a button to have the focus")};
    }
}

void answer(Session& s, BoxAnswer a) {
    // Stores the answer that ShowMessageBox's wait polls for, and clears the box so the window
    // stops showing it.
    s.boxAnswer = a;
    s.window.state().box.reset();
    s.window.notifyChanged();
}

// A text box holds at most this many characters, as typed.
QString boxText(const QString& text, int maxLength) { return text.left(maxLength); }

void apply(Session& s, const OperatorAction& a) {
    WindowState& w = s.window.state();
    switch (a.kind) {
        // Button and menu cases return at once, so the notifyChanged at the end runs only for the
        // settings cases that break.
        case ActionKind::Begin: cmdBegin_Click(s); return;
        case ActionKind::Continue: cmdContinue_Click(s); return;
        case ActionKind::Pause: cmdPause_Click(s); return;
        // cmdExit_Click throws ProgramEnd and never returns.
        case ActionKind::Exit: cmdExit_Click(s);
        case ActionKind::ViewResults: cmdView_Click(s); return;
        case ActionKind::Yes: answer(s, BoxAnswer::Yes); return;
        case ActionKind::No: answer(s, BoxAnswer::No); return;
        case ActionKind::Ok: answer(s, BoxAnswer::Ok); return;
        case ActionKind::Default:
            // Follows the same order as available: an open box gets Ok or Yes, then Continue, then
            // the focused button.
            if (w.box) answer(s, w.box->buttons == BoxButtons::Ok ? BoxAnswer::Ok : BoxAnswer::Yes);
            else if (w.continueVisible) cmdContinue_Click(s);
            else if (w.focus == Focus::Begin) cmdBegin_Click(s);
            else if (w.focus == Focus::View && w.viewVisible) cmdView_Click(s);
            else if (w.focus == Focus::Exit) cmdExit_Click(s);
            return;
        // All Ports on gives option 0, off gives 1.
        case ActionKind::AllPorts: optPrompt_Click(s, a.on ? 0 : 1); return;
        case ActionKind::PauseOnFailure: w.pauseOnFailure = a.on; break;
        case ActionKind::UniqueName: w.uniqueName = a.on; break;
        case ActionKind::ShowLimits: w.showLimits = a.on; break;
        case ActionKind::Looping:
            w.looping = a.on;
            chkLooping_Click(s);
            break;
        // Text beyond the box's length is dropped, so "12345" becomes "1234".
        case ActionKind::Loops: w.loops = boxText(a.text, 4); break;
        case ActionKind::Interval: w.interval = boxText(a.text, 4); break;
        case ActionKind::InitDelay:
            // Two characters at most, then capped at 64 by the change handler.
            w.initDelay = boxText(a.text, 2);
            txtInitDelay_Change(s);
            break;
        case ActionKind::SweepWhileWaiting: w.sweepWhileWaiting = a.on; break;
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
        // The answer is No for a question and Ok for any other box.
        answer(s, w.box->buttons == BoxButtons::YesNo ? BoxAnswer::No : BoxAnswer::Ok);
    } else if (w.continueVisible || (s.waitingIdle && !s.inBegin)) {
        // A Continue wait, or an idle wait outside Begin, ends the program as Exit does.
        cmdExit_Click(s);
    }
}

}  // namespace

bool HandleOperatorInput(Session& s) {
    WindowModel& window = s.window;
    if (window.hasPending()) {
        // Peeked, not taken, so a held command keeps its place and everything behind it waits.
        const OperatorAction& next = window.peek();
        // A modal box takes every click first; behind it a disabled control
        // stays disabled.
        const QString disabled = s.window.state().box ? QString() : disabledReason(s, next);
        if (!disabled.isEmpty()) {
            const OperatorAction refused = window.take();
            emit window.commandRefused(refused, disabled);
            return true;
        }
        if (available(s, next)) {
            apply(s, window.take());
            return true;
        }
        // A window model that does not hold commands refuses them at once with the reason.
        if (!window.holdsCommands()) {
            const OperatorAction refused = window.take();
            emit window.commandRefused(refused, notNow(s, refused).reason);
            return true;
        }
        // commandHeld is sent only when noteHeld says so.
        if (window.noteHeld()) emit window.commandHeld(next, notNow(s, next).waitsFor);
    }
    // A command still held at the end of input while the program waits for
    // the operator can never be carried out: nothing else will happen.
    if (window.inputEnded()) applyEndOfInput(s);
    // False means nothing was taken, so the caller may wait.
    return false;
}

}  // namespace marlix
