#pragma once

// The fleet gets whole passes, off the check's thread: a worker takes the
// passes the recorder hands it and sends each from the local history in one
// transaction, so a fleet server that is slow, stalled or gone never holds
// up a wait of the check. What it cannot send stays unsent in the local
// history and is tried again a little later, with the next pass, or by
// marlix --sync-history.

#include <QObject>
#include <QStringList>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "reports/fleet_url.h"

namespace marlix {

class FleetSender : public QObject {
    Q_OBJECT
public:
    explicit FleetSender(FleetTarget target);
    ~FleetSender() override;

    // Queues passes of the history `file`; returns at once.
    void send(const QString& file, const QStringList& ids);
    // Lets the worker send what is queued for at most `ms`, then cuts a wait
    // on the server short and ends the worker. The passes not sent by then
    // stay unsent in their history.
    void finish(int ms);
    // The last failure, as `problem` reported it (empty: none).
    QString lastProblem() const;

    // Real time between tries while passes wait for an unreachable fleet.
    static constexpr int kRetryMs = 5000;

signals:
    // Every failure, from the worker, delivered in the sender's own thread.
    void problem(const QString& text);

private:
    void work();

    const FleetTarget target_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    QList<std::pair<QString, QStringList>> queued_;  // file, pass ids
    bool busy_ = false, stopping_ = false, lastFailed_ = false;
    int socket_ = -1;  // of the fleet connection in use; closed only after it is cleared
    QString lastProblem_;
    std::thread worker_;
};

}  // namespace marlix
