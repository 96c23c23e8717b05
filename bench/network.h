#pragma once

// The network rows: the whole pass over a loopback SCPI socket against
// marlix-analyzer, beside the same pass in process.

namespace marlix::bench {

// Prints the rows; false when a pass did not end with status 0.
bool RunNetworkRows();

}  // namespace marlix::bench
