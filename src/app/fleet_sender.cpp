/*
 * Runs one worker thread per sender that drains a queue of (history file, pass ids) pairs into the
 * fleet database. send() appends to the queue under mutex_ and wakes the worker. The worker merges
 * entries for the same file, connects when it first needs to, and sends each file's passes. On a
 * connection failure it holds that file and all behind it and retries them after kRetryMs. busy_,
 * stopping_, lastFailed_, socket_ and lastProblem_ are shared under mutex_, changed_ wakes both
 * sides, and finish() ends the thread before the object goes.
 */
#include "app/fleet_sender.h"

#include <QMetaObject>
#include <chrono>
#include <sys/socket.h>

#include "reports/fleet_sync.h"
#include "reports/history_store.h"

namespace marlix {

FleetSender::FleetSender(FleetTarget target) : target_(std::move(target)) {
    // Started in the body, after every member is initialized, because work() reads them at once.
    worker_ = std::thread([this] { work(); });
}

// With 0 ms nothing is waited for: the worker is told to stop, a blocked read is cut by the
// shutdown, and the thread is joined.
FleetSender::~FleetSender() { finish(0); }

void FleetSender::send(const QString& file, const QStringList& ids) {
    // An empty id list queues nothing and wakes no one.
    if (ids.isEmpty()) return;
    std::lock_guard lock(mutex_);
    queued_.append({file, ids});
    changed_.notify_all();
}

QString FleetSender::lastProblem() const {
    std::lock_guard lock(mutex_);
    return lastProblem_;
}

void FleetSender::finish(int ms) {
    if (!worker_.joinable()) return;
    {
        std::unique_lock lock(mutex_);
        stopping_ = true;
        changed_.notify_all();
        // Returns once the worker is idle with an empty queue, or when ms runs out; a worker
        // mid-send keeps busy_ true.
        changed_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return !busy_ && queued_.isEmpty(); });
        // A server that stopped answering keeps the worker in a read that no
        // time limit of the driver ends; closing the socket under it does.
        // The worker clears socket_ before it closes the connection itself.
        if (socket_ >= 0) ::shutdown(socket_, SHUT_RDWR);
    }
    worker_.join();
}

void FleetSender::work() {
    std::unique_ptr<HistoryStore> fleet;
    QList<std::pair<QString, QStringList>> pending;  // taken, not yet sent
    // socket_ is cleared under the lock before the connection is closed, so finish() never shuts
    // down a descriptor that is no longer this connection's.
    const auto dropConnection = [&] {
        {
            std::lock_guard lock(mutex_);
            socket_ = -1;
        }
        fleet.reset();
    };
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            busy_ = false;
            changed_.notify_all();
            const auto ready = [&] { return stopping_ || !queued_.isEmpty(); };
            // With nothing held over, or when stopping, wait for new work; with failed passes
            // held, wake after kRetryMs at the latest to try them again.
            if (pending.isEmpty() || stopping_)
                changed_.wait(lock, ready);
            else
                changed_.wait_for(lock, std::chrono::milliseconds(kRetryMs), ready);
            // At the end: what is queued gets one try, unless the fleet just failed.
            if (stopping_ && (queued_.isEmpty() || lastFailed_)) break;
            // Appended after the held failures, so the older passes are tried first.
            pending += queued_;
            queued_.clear();
            busy_ = true;
        }
        // One history at a time, its passes in the order given, each once.
        QList<std::pair<QString, QStringList>> failed;
        while (!pending.isEmpty()) {
            auto [file, ids] = pending.takeFirst();
            // Folds later entries of the same file into this one. Example: taking (A,[1]) from
            // [(B,[2]), (A,[2,1,3])] gives ids [1,2,3] and leaves [(B,[2])].
            for (qsizetype i = 0; i < pending.size();) {
                if (pending[i].first == file) {
                    for (const QString& id : pending[i].second)
                        if (!ids.contains(id)) ids << id;
                    pending.removeAt(i);
                } else {
                    ++i;
                }
            }
            QString error;
            bool permission = false;
            if (!fleet) {
                fleet = HistoryStore::connectFleet(target_, &error, &permission);
                if (fleet) {
                    {
                        std::lock_guard lock(mutex_);
                        socket_ = fleet->socket();
                    }
                    // A connection whose schema cannot be set up counts as no connection, and its
                    // error is reported instead.
                    if (!fleet->ensureFleetSchema()) {
                        error = fleet->lastError();
                        permission = fleet->lastErrorIsPermission();
                        dropConnection();
                    }
                }
            }
            FleetSendResult r;
            if (!fleet) {
                r.problem = FleetProblemText(target_.shown, error, permission);
                r.connectionFailed = true;
            } else if (const auto local = HistoryStore::openLocal(file, &error)) {
                r = SendPasses(*local, ids, target_, &fleet);
            } else {
                r.problem = QStringLiteral("The measurement history \"%1\" cannot be read: %2").arg(file, error);
            }
            // A broken connection ends this round: this file and all still pending are held for
            // the next try.
            if (r.connectionFailed) {
                dropConnection();
                failed.append({file, ids});
                failed += pending;
                pending.clear();
            }
            std::lock_guard lock(mutex_);
            lastFailed_ = r.connectionFailed;
            // A success clears the earlier problem, so lastProblem() only reports a failure not
            // since passed over.
            if (r.problem.isEmpty()) lastProblem_.clear();  // passed over: nothing left to report
            if (!r.problem.isEmpty()) {
                lastProblem_ = r.problem;
                // Queued to this object, so problem() is emitted on the sender's own thread, not
                // on the worker.
                QMetaObject::invokeMethod(
                    this, [this, text = r.problem] { emit problem(text); }, Qt::QueuedConnection);
            }
        }
        pending = failed;
    }
    // Closes the fleet connection, if any, once the loop ends.
    dropConnection();
}

}  // namespace marlix
