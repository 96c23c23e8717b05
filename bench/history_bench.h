#pragma once

namespace marlix::bench {

// What recording the history adds to a whole pass at time scale 0.
bool RunHistoryRow();

// Peak memory of export and trends at 2,000 and 20,000 passes.
bool RunHistoryReadersRow();

}  // namespace marlix::bench
