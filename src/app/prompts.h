#pragma once

#include <QString>

#include "app/window_model.h"

namespace marlix {

class Session;

// Shows msg in the prompt area at once; returns immediately.
void UserMsgBox(Session& s, const QString& msg);
// The same, for a prompt after which the program waits for the control it
// names even in a run that ends by itself (Continue, the Exit of a loop run).
void UserMsgWaits(Session& s, const QString& msg);
// The same, for a prompt whose control the program presses itself next
// (Begin of an automatic run): nobody is asked for anything.
void UserMsgGoesOn(Session& s, const QString& msg);
// The same, for a measurement's heading that its line with the value replaces.
void UserMsgHeading(Session& s, const QString& heading);
// Shows msg and waits for Continue.
void UserMsgCont(Session& s, const QString& msg);
void WaitForContinue(Session& s);
void ShowContinue(Session& s);
void cmdContinue_Click(Session& s);
void cmdPause_Click(Session& s);
// Ends the program through the exit record; never returns.
[[noreturn]] void cmdExit_Click(Session& s);

// A run that ends by itself may have nobody in front of it: there a box
// gives its safe answer by itself after this long (program time).
inline constexpr int kUnattendedBoxSeconds = 60;

// /AUTO, or /EXIT with an automatic switch; not /AUTO1 alone, which stays
// open for a person to read.
bool RunEndsByItself(const Session& s);

// Shows a modal box and waits for its answer; in a run that ends by itself,
// for kUnattendedBoxSeconds at most, counting down in the box.
BoxAnswer ShowMessageBox(Session& s, const MessageBox& box);

}  // namespace marlix
