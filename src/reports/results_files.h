#pragma once

// The results log and CSV file of a pass, their headers and footers, and the
// dated archive copy of the log that automatic runs keep.

#include <QDateTime>
#include <QString>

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

// "Marlix_" or "Marlix_F_", English month abbreviation, day, "__", hour on the
// 12-hour clock (12 for 0 and 12), two-digit minutes, " AM"/" PM", ".txt":
// "Marlix_Jul 6__245 PM.txt".
QString ArchiveBaseName(const QDateTime& when, bool failed);

// The seven characters ending just before the first ";" from the tenth
// character on: "A.06.40" for "Revision:  A.06.40;  Jul 6, 2018". Empty when
// there is no such ";".
QString ProgramVersion(const QString& revisionText);

// The locale's general date-time text: its short date, a blank and its long
// time without the time zone, so always with seconds ("12/4/26 3:50:48 PM"
// in en_US, "04.12.26 15:50:48" in de_DE).
QString GeneralDateTime(const QDateTime& when);

}  // namespace marlix
