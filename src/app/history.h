#pragma once

// The measurement history of every pass: each pass and each of its
// measurements is written as it happens to MarlixHistory.db in the results
// folder, which is the record. When MARLIX_HISTORY names a fleet database,
// each pass goes there whole once it is over, off the check's thread
// (FleetSender). A history that cannot be written is reported once and
// never stops the check or touches the results files.

#include <QString>
#include <memory>
#include <optional>

#include "reports/history_record.h"
#include "reports/history_store.h"

namespace marlix {

class FleetSender;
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
    friend void EndHistory(Session&);
    friend void warnOnce(Session&, bool fleet, const QString&);
    friend void queueForFleet(Session&);

    std::unique_ptr<HistoryStore> local_;
    std::unique_ptr<FleetSender> fleet_;
    QString localFile_;
    bool fleetRead_ = false;
    PassRecord pass_;
    bool recording_ = false;
    int sequence_ = 0;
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
// At the end of the program: the passes not yet in the fleet get a few
// seconds more; what is still unsent then goes with marlix --sync-history.
void EndHistory(Session& s);

// How long the end of the program waits for the fleet at most.
inline constexpr int kFleetEndWaitMs = 5000;

}  // namespace marlix
