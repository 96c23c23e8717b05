#pragma once

// The measurement history of every pass: each pass and each of its
// measurements is written as it happens to MarlixHistory.db in the results
// folder and, when MARLIX_HISTORY names one, to the fleet database. A
// history that cannot be written is reported once and never stops the check
// or touches the results files.

#include <QString>
#include <memory>
#include <optional>

#include "reports/fleet_url.h"
#include "reports/history_record.h"
#include "reports/history_store.h"

namespace marlix {

class HistoryStore;
class Session;

// The recorder's part of the session state.
class HistoryRecorder {
public:
    HistoryRecorder();
    ~HistoryRecorder();
    HistoryRecorder(const HistoryRecorder&) = delete;
    HistoryRecorder& operator=(const HistoryRecorder&) = delete;

    // The pass being recorded (its measurements are not kept here).
    const PassRecord& current() const { return pass_; }

private:
    friend void BeginHistoryPass(Session&);
    friend void RecordMeasurement(Session&, const MeasurementRecord&);
    friend void EndHistoryPass(Session&);
    friend void RecordHistoryArchive(Session&, const QString&);
    friend void warnOnce(Session&, bool fleet, const QString&);

    std::unique_ptr<HistoryStore> local_, fleet_;
    QString localFile_;
    bool fleetRead_ = false;
    std::optional<FleetTarget> fleetTarget_;
    PassRecord pass_;
    bool recording_ = false;
    int sequence_ = 0;
    bool fleetWhole_ = false;  // the fleet holds everything of this pass so far
    bool localWarned_ = false, fleetWarned_ = false;
};

// After the pass's files are opened: a new pass row, incomplete.
void BeginHistoryPass(Session& s);
// One measurement, committed at once.
void RecordMeasurement(Session& s, const MeasurementRecord& m);
// With the footer: the verdict (AnyFail) and the end time.
void EndHistoryPass(Session& s);
// The archive copy the pass's log got.
void RecordHistoryArchive(Session& s, const QString& archive);

}  // namespace marlix
