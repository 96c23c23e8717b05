#pragma once

// The status file and the settings record an outside caller polls to learn
// whether a check is running and how the last one ended.

#include <QString>

#include "reports/status_format.h"

namespace marlix {

class Session;

// state "STARTED", "PASS", "FAIL" or "UNFINISHED" (Finished with the result
// None: the program ended before a pass's verdict) in any letter case:
// rewrites the four
// lines of ResultsPath + "MarlixStatus.txt" and then the "STARTUP" settings
// (organization and application "Marlix"; keys "Status", "Result",
// "NumDate"). Any other state touches nothing. The file is replaced whole, so
// a reader sees either the old four lines or the new four lines, never a
// part. Failures raise FileError.
void WriteStatusFile(Session& s, const QString& state);

}  // namespace marlix
