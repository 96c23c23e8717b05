#pragma once

// The quick rows: a whole automatic pass over a loopback SCPI socket against
// marlix-analyzer in real time, with and without /QUICK, on two and on four
// ports.

namespace marlix::bench {

// Prints the rows; false when a pass did not end with status 0.
bool RunQuickRows();

}  // namespace marlix::bench
