#pragma once

namespace marlix::bench {

// What recording the history adds to a whole pass at time scale 0.
bool RunHistoryRow();

}  // namespace marlix::bench
