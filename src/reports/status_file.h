#pragma once

// The status file and the settings record an outside caller polls to learn
// whether a check is running and how the last one ended.

#include <QDateTime>
#include <QString>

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

// The OLE Automation date of a local date-time: days since 30 December 1899,
// plus the elapsed fraction of the day.
double OleDate(const QDateTime& when);

// OleDate to the second, rounded to 5 places (ties to even), in the
// signed-blank form: " 46360.66028".
QString SerialDateText(const QDateTime& when);

}  // namespace marlix
