#pragma once

#include <QString>

namespace marlix {

class Session;

// Loop set-up at Begin, from the window's Loop Mode controls.
void LoopSetUp(Session& s);
// The record of the pass just ended, under its archive name (empty when the
// window stays open and no copy is made).
void RecordLoopPass(Session& s, const QString& archiveName);
// The wait between passes, minute by minute.
void WaitBetweenPasses(Session& s);
// The final prompt of a loop run.
void EndOfLoopRun(Session& s);
// chkLooping_Click and txtInitDelay_Change.
void chkLooping_Click(Session& s);
void txtInitDelay_Change(Session& s);

}  // namespace marlix
