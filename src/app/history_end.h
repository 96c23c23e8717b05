#pragma once

// What the history keeps beside the recorder's rows, from the run's side:
// the text of a failing line that read no value, and how a pass that got no
// verdict ended. Neither may stop the check: what cannot be written is
// left out.

#include <QString>

#include "reports/history_record.h"

namespace marlix {

class Session;

// With the line's record, just before its log line.
void RecordFailureText(Session& s, const MeasurementRecord& m, const QString& text);

// As the program ends: a pass cut short by an error or by the operator says so.
void RecordPassEnd(Session& s);

}  // namespace marlix
