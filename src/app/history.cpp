#include "app/history.h"

#include <QDir>
#include <QSysInfo>
#include <QUuid>

#include "app/session.h"
#include "reports/history_store.h"
#include "app/results_files.h"

namespace marlix {

HistoryRecorder::HistoryRecorder() = default;
HistoryRecorder::~HistoryRecorder() = default;

// One report for each database, however often it fails afterwards: a full
// disk would otherwise repeat itself on every measurement.
void warnOnce(Session& s, bool fleet, const QString& text) {
    HistoryRecorder& h = s.history;
    bool& warned = fleet ? h.fleetWarned_ : h.localWarned_;
    if (warned) return;
    warned = true;
    emit s.window.historyProblem(text);
}

namespace {

void localFailed(Session& s, const QString& reason) {
    warnOnce(s, false,
             QStringLiteral("The measurement history \"%1\" cannot be written: %2. The check goes "
                            "on without it.")
                 .arg(QDir::toNativeSeparators(s.ResultsPath + QLatin1String(kHistoryFileName)),
                      reason.simplified()));
}

void fleetFailed(Session& s, const QString& shown, const QString& reason) {
    warnOnce(s, true,
             QStringLiteral("The fleet history %1 cannot be reached: %2. Passes are kept in %3 "
                            "and sent by marlix --sync-history.")
                 .arg(shown, reason.simplified(), QLatin1String(kHistoryFileName)));
}

}  // namespace

void BeginHistoryPass(Session& s) {
    HistoryRecorder& h = s.history;
    const QString file = s.ResultsPath + QLatin1String(kHistoryFileName);
    if (!h.local_ || h.localFile_ != file) {
        h.local_.reset();
        QString error;
        h.local_ = HistoryStore::openLocal(file, &error);
        h.localFile_ = file;
        if (!h.local_) localFailed(s, error);
    }
    if (!h.fleetRead_) {
        h.fleetRead_ = true;
        const QString url = qEnvironmentVariable("MARLIX_HISTORY");
        if (!url.isEmpty()) {
            QString error;
            h.fleetTarget_ = ParseFleetUrl(url, &error);
            if (!h.fleetTarget_) warnOnce(s, true, error + QLatin1Char('.'));
        }
    }

    PassRecord& p = h.pass_;
    p = PassRecord{};
    p.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    p.model = s.info.Model;
    p.serial = s.info.Serial;
    p.firmware = s.info.FirmwareRev;
    p.options = s.info.Options;
    p.programVersion = ProgramVersion(s.RevisionText);
    p.host = QSysInfo::machineHostName();
    p.started = s.now();
    p.loopNumber = s.LoopNumber;
    h.recording_ = true;
    h.sequence_ = 0;

    if (h.local_ && !h.local_->putPass(p, false)) localFailed(s, h.local_->lastError());
    h.fleetWhole_ = false;
    if (h.fleetTarget_) {
        QString error;
        if (!h.fleet_) h.fleet_ = HistoryStore::openFleet(*h.fleetTarget_, &error);
        if (h.fleet_ && h.fleet_->putPass(p, true)) {
            h.fleetWhole_ = true;
        } else {
            if (h.fleet_) error = h.fleet_->lastError();
            h.fleet_.reset();  // the next pass connects anew
            fleetFailed(s, h.fleetTarget_->shown, error);
        }
    }
}

void RecordMeasurement(Session& s, const MeasurementRecord& m) {
    HistoryRecorder& h = s.history;
    if (!h.recording_) return;
    const int sequence = ++h.sequence_;
    if (h.local_ && !h.local_->putMeasurement(h.pass_.id, sequence, m))
        localFailed(s, h.local_->lastError());
    if (h.fleetWhole_ && !h.fleet_->putMeasurement(h.pass_.id, sequence, m)) {
        h.fleetWhole_ = false;
        fleetFailed(s, h.fleetTarget_->shown, h.fleet_->lastError());
        h.fleet_.reset();
    }
}

void EndHistoryPass(Session& s) {
    HistoryRecorder& h = s.history;
    if (!h.recording_) return;
    h.recording_ = false;
    h.pass_.verdict = s.AnyFail ? QStringLiteral("FAIL") : QStringLiteral("PASS");
    h.pass_.ended = s.now();
    if (h.local_ && !h.local_->finishPass(h.pass_.id, h.pass_.verdict, h.pass_.ended))
        localFailed(s, h.local_->lastError());
    if (h.fleetWhole_ && !h.fleet_->finishPass(h.pass_.id, h.pass_.verdict, h.pass_.ended)) {
        h.fleetWhole_ = false;
        fleetFailed(s, h.fleetTarget_->shown, h.fleet_->lastError());
        h.fleet_.reset();
    }
    if (h.fleetWhole_ && h.local_ && !h.local_->setSent(h.pass_.id, true))
        localFailed(s, h.local_->lastError());
}

void RecordHistoryArchive(Session& s, const QString& archive) {
    HistoryRecorder& h = s.history;
    if (h.pass_.id.isEmpty()) return;
    h.pass_.archive = archive;
    if (h.local_ && !h.local_->setArchive(h.pass_.id, archive)) localFailed(s, h.local_->lastError());
    if (!h.fleetWhole_) return;
    if (!h.fleet_->setArchive(h.pass_.id, archive)) {
        h.fleetWhole_ = false;
        fleetFailed(s, h.fleetTarget_->shown, h.fleet_->lastError());
        h.fleet_.reset();
        // The fleet misses the archive name: the pass goes again with the next sync.
        if (h.local_) h.local_->setSent(h.pass_.id, false);
    }
}

}  // namespace marlix
