#pragma once

// What the local history says beside its two tables: how a pass without a
// verdict ended (an error, or the operator stopping it) and why, and the
// text a failing line gave where it read no number. Kept in tables of
// their own, made when first needed, so the two tables and the fleet's
// copy of them stay as they are.

#include <QString>

#include "reports/history_record.h"

namespace marlix {

class HistoryStore;

// Outcome "error" or "stopped" and its reason, for a pass that got no verdict.
bool PutPassEnd(HistoryStore& store, const QString& passId, const QString& outcome, const QString& reason);

// The text the results log gave a failing line that read no value.
bool PutFailureText(HistoryStore& store, const QString& passId, const MeasurementRecord& m,
                    const QString& text);

// Fills pass.outcome, pass.reason and each measurement's failure text from
// what the store keeps of them (nothing when it keeps none).
void ReadNotes(HistoryStore& store, PassRecord* pass);

}  // namespace marlix
