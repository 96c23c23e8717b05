#include "app/prompts.h"

#include "app/session.h"

namespace marlix {

void UserMsgBox(Session& s, const QString& msg) { s.window.showPrompt(msg); }

void UserMsgCont(Session& s, const QString& msg) {
    s.ContinuePressed = false;
    UserMsgBox(s, msg);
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
    UserMsgCont(s, QStringLiteral("\n\n                           Click 'Continue' when ready."));
    s.window.state().pauseVisible = true;
    s.window.notifyChanged();
}

void cmdExit_Click(Session& s) {
    s.outcome.exitPressed(s.AnyFail);
    throw ProgramEnd();
}

BoxAnswer ShowMessageBox(Session& s, const MessageBox& box) {
    s.boxAnswer = BoxAnswer::None;
    s.window.state().box = box;
    s.window.notifyChanged();
    emit s.window.messageBoxShown(box);
    s.waitFor(-1, [&] { return s.boxAnswer != BoxAnswer::None; });
    return s.boxAnswer;
}

}  // namespace marlix
