#include "app/screen_pacing.h"

#include "app/session.h"
#include "app/session_helpers.h"

namespace marlix {

qint32 PacingMs(PacingWait wait) {
    for (const PacingEntry& entry : kScreenPacing)
        if (entry.wait == wait) return entry.ms;
    return 0;
}

void PaceScreen(Session& s, PacingWait wait) {
    if (!s.settings.Quick) {
        Delay(s, PacingMs(wait));
        return;
    }
    // No time, but the window still paints the line it was just given.
    s.clock.processEvents();
}

}  // namespace marlix
