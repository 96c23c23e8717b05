#pragma once

// One SCPI socket to an analyzer: a line out, a line back, each within its
// time limit. Every wait goes through the program's clock, so the window
// keeps repainting and the operator's clicks are queued meanwhile; the
// socket's own signals end the wait, nothing polls.

#include <QFile>
#include <QString>
#include <functional>
#include <memory>

#include "instrument/scpi_text.h"

class QTcpSocket;

namespace marlix {

class EventClock;

// Time limits of the exchange, real seconds whatever the program's time scale:
// an analyzer's reply takes as long as it takes.
struct ScpiLimits {
    qint64 replyMs = 10000;        // a reply, and a connection
    qint64 perSweepMs = 10000;     // added for each sweep an operation waits for
    bool overridden = false;       // MARLIX_SCPI_TIMEOUT: one limit for everything

    // MARLIX_SCPI_TIMEOUT (seconds, above 0) when set. Throws Failure for a
    // value that is no such number.
    static ScpiLimits fromEnvironment();
    qint64 sweepMs(int sweeps) const;
};

class ScpiConnection {
  public:
    // `tracePath` empty: no I/O trace. Throws FileError when it cannot be opened.
    // `counter`, when given, also counts the round trips.
    ScpiConnection(QString resource, QString host, quint16 port, EventClock& clock,
                   ScpiLimits limits, const QString& tracePath,
                   std::shared_ptr<quint64> counter = {});
    ~ScpiConnection();

    const QString& resource() const { return resource_; }
    const ScpiLimits& limits() const { return limits_; }

    // Throws AnalyzerError naming the resource and the system's reason.
    void open();
    // Sends `line` and returns the reply line, waiting at most `limitMs`.
    // Throws AnalyzerError: no reply, connection lost, reply too long or
    // holding a control character. After a failure (but the last) the
    // connection is of no further use and says so at once.
    //
    // While reconnecting is allowed (see allowReconnect), a connection the
    // analyzer or the network dropped while nothing was being exchanged is
    // opened again, once, before `line` goes out: said on standard error and
    // in the I/O trace, and followed by `onReconnected`. One lost during an
    // exchange, or while the run relies on the analyzer's state, is an error.
    QString exchange(const QString& line, qint64 limitMs);
    void setOnReconnected(std::function<void()> prepare) { onReconnected_ = std::move(prepare); }
    // The run relies on nothing the analyzer holds (between passes).
    void allowReconnect(bool allowed) { reconnectAllowed_ = allowed; }

    // TCP keep-alive is on, so an idle connection is not forgotten by a
    // firewall or the analyzer (for the tests).
    bool keepsAlive() const;

    quint64 roundTrips() const { return roundTrips_; }

  private:
    void trace(const char* direction, const QString& text);
    [[noreturn]] void fail(const QString& description);
    bool waitFor(qint64 limitMs, const std::function<bool()>& done);
    void readAvailable();
    void watch(QTcpSocket* socket);
    void reconnect();

    QString resource_, host_;
    quint16 port_;
    EventClock& clock_;
    ScpiLimits limits_;
    std::unique_ptr<QTcpSocket> socket_;
    std::unique_ptr<QFile> trace_;
    ScpiLineReader reader_;
    QString lost_;    // the system's reason once the connection broke
    QString broken_;  // set after a failure: every later exchange fails with it
    quint64 roundTrips_ = 0;
    std::shared_ptr<quint64> counter_;
    bool exchanging_ = false;  // a line is out and its reply awaited
    bool lostIdle_ = false;    // the connection went while nothing was exchanged
    bool answered_ = false;    // the analyzer has answered on this connection
    bool reconnectAllowed_ = false;
    std::function<void()> onReconnected_;
};

}  // namespace marlix
