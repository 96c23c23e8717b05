#pragma once

#include <QString>

#include "app/window_model.h"

namespace marlix {

class Session;

// Shows msg in the prompt area at once; returns immediately.
void UserMsgBox(Session& s, const QString& msg);
// Shows msg and waits for Continue.
void UserMsgCont(Session& s, const QString& msg);
void WaitForContinue(Session& s);
void ShowContinue(Session& s);
void cmdContinue_Click(Session& s);
void cmdPause_Click(Session& s);
// Ends the program through the exit record; never returns.
[[noreturn]] void cmdExit_Click(Session& s);

// Shows a modal box and waits for its answer.
BoxAnswer ShowMessageBox(Session& s, const MessageBox& box);

}  // namespace marlix
