#pragma once

// The date forms of the status file and the settings record.

#include <QDateTime>
#include <QString>

namespace marlix {

// The OLE Automation date of a local date-time: days since 30 December 1899,
// plus the elapsed fraction of the day.
double OleDate(const QDateTime& when);

// OleDate to the second, rounded to 5 places (ties to even), in the
// signed-blank form: " 46360.66028".
QString SerialDateText(const QDateTime& when);

}  // namespace marlix
