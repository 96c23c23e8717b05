#pragma once

// The results log and CSV file of a pass, their headers and footers, and the
// dated archive copy of the log that automatic runs keep.

#include <QString>

#include "reports/results_format.h"

namespace marlix {

class Session;

// Opens the results log ("MarlixLog.txt", or "MarlixLog_YYYYMMDDhhmm.txt"
// when the unique-name box is ticked, which also sets UniqueLogName and makes
// sure ResultsPath exists) and "MarlixLog.csv", replacing what was there, and
// writes both headers.
void OpenResultFiles(Session& s);

// Writes both footers with the verdict (AnyFail) and closes both files.
void CloseResultFiles(Session& s);

// Copies this pass's log, in ResultsPath, to a dated archive name and returns
// the name written (no folder). An existing file is never replaced: the copy
// goes to "<name> (2).txt", "<name> (3).txt", ... instead.
QString ArchiveLog(Session& s);

}  // namespace marlix
