#pragma once

// The run of the check: Begin runs one pass, or in loop mode a series of
// passes, and the window handlers that feed the run its options.

#include "app/session.h"

namespace marlix {

// The Begin button: one whole check (a pass, or every pass of a loop run).
void cmdBegin_Click(Session& s);
// One pass of the eight tests, with its files, status file and verdict.
void RunPass(Session& s);
// optPrompt(0): standards on all ports at once; optPrompt(1): prompt per port.
void optPrompt_Click(Session& s, int index);

}  // namespace marlix
