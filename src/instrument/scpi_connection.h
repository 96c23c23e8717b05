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
    // Throws AnalyzerError: no reply, connection lost, reply too long. After
    // a failure the connection is of no further use and says so at once.
    QString exchange(const QString& line, qint64 limitMs);

    quint64 roundTrips() const { return roundTrips_; }

  private:
    void trace(const char* direction, const QString& text);
    [[noreturn]] void fail(const QString& description);
    bool waitFor(qint64 limitMs, const std::function<bool()>& done);
    void readAvailable();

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
};

}  // namespace marlix
