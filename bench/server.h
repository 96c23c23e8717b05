#pragma once

// The server rows: marlix-analyzer as anyone's scripts meet it. The
// write-then-query round trip of a PyVISA script, and the server's resident
// memory while hostile clients try to make it grow.

namespace marlix::bench {

// Prints the rows; false when the server or the script did not run.
bool RunServerRows();

}  // namespace marlix::bench
