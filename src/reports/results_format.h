#pragma once

// The texts the results files are built from: the archive copy's name, the
// program version and the locale's date-time.

#include <QDateTime>
#include <QString>

namespace marlix {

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
