#pragma once

// How a recorded measurement is named and shown to readers of the history:
// a short name that stays the same when a line's wording changes, and
// numbers written as the results files write them.

#include <QString>

#include "reports/history_record.h"

namespace marlix {

// A short name for what a line measured, from its test and description:
// "r1-pkpk" for "Receiver R1 pk-pk level", "stage-35-error" for "Port 1
// Atten stage: 35 mean 2 GHz error". Descriptions this table does not know
// get their words in lower case joined by "-".
QString MeasurementName(int testIndex, const QString& description);

// "<test>:<port>:<name>": one measurement of one port across passes.
QString MeasurementKey(const MeasurementRecord& m);

// The number as the results files show it: a value held in single precision
// with its 7 significant digits (".35", not 0.3499999940395355), any other
// with 15; no leading blank; "inf", "-inf" and "nan" for those.
QString ShownNumber(double value);

// Every limit the program checks includes its own value: a reading equal to
// a limit passes.
inline constexpr bool kLimitsInclusive = true;

}  // namespace marlix
