#pragma once

// The summary a loop-mode run leaves when all its loops are done.

namespace marlix {

class Session;

// Rewrites ResultsPath + "MarlixLoopSummary.txt": eight header lines, one line
// per recorded loop 1..LoopNumber ("n, verdict, archive name") and the overall
// verdict line, which follows the loop's own verdict. Loops without a recorded row are
// left out of the list but still count in the total. Failures raise FileError.
void WriteLoopSummary(Session& s);

}  // namespace marlix
