#include "app/history.h"

#include <QDir>
#include <QSysInfo>
#include <QUuid>

#include "app/fleet_sender.h"
#include "app/results_files.h"
#include "app/session.h"
#include "reports/history_store.h"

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

// Every pass of this history that is over and not in the fleet yet: the one
// just ended, and those an earlier run or a failed try left.
void queueForFleet(Session& s) {
    HistoryRecorder& h = s.history;
    if (!h.fleet_ || !h.local_) return;
    h.fleet_->send(h.localFile_, h.local_->sendablePassIds());
}

namespace {

void localFailed(Session& s, const QString& reason) {
    warnOnce(s, false,
             QStringLiteral("The measurement history \"%1\" cannot be written: %2. The check goes "
                            "on without it.")
                 .arg(QDir::toNativeSeparators(s.ResultsPath + QLatin1String(kHistoryFileName)),
                      reason.simplified()));
}

// Automatic runs that end after their pass archive the log after the
// verdict (run_driver's end of run): the pass is over once its archive
// name is recorded.
bool archiveFollows(const Session& s) { return s.settings.AutoRun && !s.settings.AutoStay; }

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
            if (const auto target = ParseFleetUrl(url, &error)) {
                h.fleet_ = std::make_unique<FleetSender>(*target);
                QObject::connect(h.fleet_.get(), &FleetSender::problem, h.fleet_.get(),
                                 [&s](const QString& text) { warnOnce(s, true, text); });
            } else {
                warnOnce(s, true, error + QLatin1Char('.'));
            }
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
}

void RecordMeasurement(Session& s, const MeasurementRecord& m) {
    HistoryRecorder& h = s.history;
    if (!h.recording_) return;
    const int sequence = ++h.sequence_;
    if (h.local_ && !h.local_->putMeasurement(h.pass_.id, sequence, m)) localFailed(s, h.local_->lastError());
}

void EndHistoryPass(Session& s) {
    HistoryRecorder& h = s.history;
    if (!h.recording_) return;
    h.recording_ = false;
    h.pass_.verdict = s.AnyFail ? QStringLiteral("FAIL") : QStringLiteral("PASS");
    h.pass_.ended = s.now();
    if (h.local_ && !h.local_->finishPass(h.pass_.id, h.pass_.verdict, h.pass_.ended))
        localFailed(s, h.local_->lastError());
    if (!archiveFollows(s)) queueForFleet(s);
}

void RecordHistoryArchive(Session& s, const QString& archive) {
    HistoryRecorder& h = s.history;
    if (h.pass_.id.isEmpty()) return;
    h.pass_.archive = archive;
    if (!h.local_) return;
    // A --sync-history between the verdict and this may have sent the pass
    // already: it goes again, and the fleet adds the archive name.
    if (!h.local_->setArchive(h.pass_.id, archive) || !h.local_->setSent(h.pass_.id, false))
        localFailed(s, h.local_->lastError());
    queueForFleet(s);
}

void EndHistory(Session& s) {
    HistoryRecorder& h = s.history;
    if (!h.fleet_) return;
    // A pass whose archive never came (the copy failed) is over all the same.
    queueForFleet(s);
    h.fleet_->finish(kFleetEndWaitMs);
    const QString problem = h.fleet_->lastProblem();
    if (!problem.isEmpty()) warnOnce(s, true, problem);
    h.fleet_.reset();
}

}  // namespace marlix
