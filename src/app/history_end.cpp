/*
 * Writes notes for the current pass by opening the local history file again for each note, apart
 * from the recorder's open store. Without a results path or a pass id nothing is written, and a
 * history that does not open is skipped.
 */
#include "app/history_end.h"

#include "app/session.h"
#include "reports/history_notes.h"
#include "reports/history_store.h"

namespace marlix {

namespace {

std::unique_ptr<HistoryStore> openHistory(const Session& s) {
    if (s.ResultsPath.isEmpty() || s.history.current().id.isEmpty()) return nullptr;
    QString error;
    return HistoryStore::openLocal(s.ResultsPath + QLatin1String(kHistoryFileName), &error);
}

}  // namespace

void RecordFailureText(Session& s, const MeasurementRecord& m, const QString& text) {
    if (const auto store = openHistory(s)) PutFailureText(*store, s.history.current().id, m, text);
}

void RecordPassEnd(Session& s) {
    // Only a pass that has no verdict gets a note. A pass still running counts as stopped by the
    // operator, and stages other than error or stopped write nothing.
    if (!s.outcome.verdictMissing()) return;
    const RunStage stage = s.outcome.stage();
    QString outcome, reason;
    if (stage == RunStage::Error) {
        outcome = QStringLiteral("error");
        reason = s.outcome.errorDescription();
    } else if (stage == RunStage::Stopped || stage == RunStage::PassRunning) {
        outcome = QStringLiteral("stopped");
        reason = QStringLiteral("the operator ended the program during the pass");
    } else {
        return;
    }
    if (const auto store = openHistory(s)) PutPassEnd(*store, s.history.current().id, outcome, reason);
}

}  // namespace marlix
