#pragma once

// The waits that are there only so that a person can read the screen.
// /QUICK leaves out exactly the waits of this table. Every other wait stays:
// the analyzer's own (after a preset, after a sweep, the settling inside the
// tests), every prompt that asks a person for something (a standard to
// attach, Continue, Pause on failure, a message box), the initial delay and
// the minutes between loop passes, which are the user's schedule.

#include <QtGlobal>

namespace marlix {

class Session;

enum class PacingWait {
    PassLine,       // after each passing measurement line
    Failure,        // after each failure line
    CellClosed,     // after a test's cell is closed
    BeforeArchive,  // automatic run, before the log is archived
    AfterArchive,   // automatic run, after the archive copy
    BeforeEnd,      // automatic run without an interval: before the program ends or the next pass
};

struct PacingEntry {
    PacingWait wait;
    qint32 ms;
    const char* when;
};

inline constexpr PacingEntry kScreenPacing[] = {
    {PacingWait::PassLine, 200, "after each passing line"},
    {PacingWait::Failure, 1500, "after each failure"},
    {PacingWait::CellClosed, 400, "after a test's cell is closed"},
    {PacingWait::BeforeArchive, 1000, "automatic run: before the log is archived"},
    {PacingWait::AfterArchive, 3000, "automatic run: after the archive copy"},
    {PacingWait::BeforeEnd, 7000,
     "automatic run without /DELAY: before the program ends or the next loop pass"},
};

qint32 PacingMs(PacingWait wait);

// Delay(ms) of the wait's entry; in a quick run only the pending events.
void PaceScreen(Session& s, PacingWait wait);

}  // namespace marlix
