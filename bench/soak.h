#pragma once

// The soak row: does anything grow with the number of passes?

namespace marlix::bench {

// Runs the program itself in loop mode at time scale 0 on the 4-port profile,
// once for a few passes and once for many, and prints the peak memory of
// each and the time per pass at the start and at the end of the long run.
// Returns false when a run did not end with status 0.
bool RunSoak(int shortPasses, int longPasses);

}  // namespace marlix::bench
