/*
 * Runs a blocking line-out, line-back exchange over a TCP socket while every wait goes through
 * EventClock. The socket's signals append incoming bytes to the line reader, record the first loss
 * reason and wake the clock, and open and exchange each wait on a predicate with a single-shot
 * timer as the deadline. Each failure goes through fail, which stores its description in broken_,
 * so every later exchange rethrows it at once. A loss seen while no exchange was in flight can,
 * while reconnecting is allowed, be replaced by a fresh socket before the next line goes out.
 */
#include "instrument/scpi_connection.h"

#include <QTcpSocket>
#include <QLocale>
#include <QTimer>
#include <cmath>
#include <cstdio>

#include "instrument/event_clock.h"
#include "instrument/errors.h"
#include "instrument/socket_write.h"

namespace marlix {

namespace {

// Milliseconds as seconds in the shortest form, for messages: 2500 gives "2.5" and 10000 gives
// "10".
QString seconds(qint64 ms) {
    return QString::number(static_cast<double>(ms) / 1000.0, 'g', QLocale::FloatingPointShortest);
}

}  // namespace

ScpiLimits ScpiLimits::fromEnvironment() {
    ScpiLimits limits;
    if (!qEnvironmentVariableIsSet("MARLIX_SCPI_TIMEOUT")) return limits;
    const QString text = qEnvironmentVariable("MARLIX_SCPI_TIMEOUT");
    bool ok = false;
    const double value = text.toDouble(&ok);
    // The negated comparison also rejects NaN, and the upper bound rejects infinity.
    if (!ok || !(value > 0) || value > 86400)
        throw Failure(QStringLiteral("MARLIX_SCPI_TIMEOUT \"%1\" is not a number of seconds "
                                     "above 0 and at most 86400")
                          .arg(text));
    // Rounded to whole milliseconds with a floor of 1: 1.5 s gives 1500 ms, and 0.0004 s gives 1
    // ms rather than 0.
    limits.replyMs = std::max<qint64>(1, std::llround(value * 1000));
    limits.overridden = true;
    return limits;
}

// An override replaces the sweep allowance as well. With the defaults and 3 sweeps the limit is
// 10000 + 10000 * 3 = 40000 ms, and 0 or negative sweeps count as one, giving 20000 ms.
qint64 ScpiLimits::sweepMs(int sweeps) const {
    if (overridden) return replyMs;
    return replyMs + perSweepMs * std::max(1, sweeps);
}

ScpiConnection::ScpiConnection(QString resource, QString host, quint16 port, EventClock& clock,
                               ScpiLimits limits, const QString& tracePath,
                               std::shared_ptr<quint64> counter)
    : resource_(std::move(resource)),
      host_(std::move(host)),
      port_(port),
      clock_(clock),
      limits_(limits),
      socket_(std::make_unique<QTcpSocket>()),
      counter_(std::move(counter)) {
    if (!tracePath.isEmpty()) {
        trace_ = std::make_unique<QFile>(tracePath);
        if (!trace_->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
            throw FileError(QStringLiteral("SCPI trace %1 cannot be opened: %2")
                                .arg(tracePath, trace_->errorString()));
    }
    // The handlers are connected here, before open calls connectToHost, so no signal from the
    // connection attempt is missed.
    watch(socket_.get());
}

void ScpiConnection::watch(QTcpSocket* socket) {
    // Only the first reason is kept. lostIdle_ records whether an exchange was waiting when the
    // loss came, and exchange only reconnects when none was.
    auto lost = [this](const QString& reason) {
        if (lost_.isEmpty()) {
            lost_ = reason;
            lostIdle_ = !exchanging_;
        }
        clock_.wake();
    };
    // Each connection uses the socket as its context, so it goes with the old socket when
    // reconnect replaces it.
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [this] {
        readAvailable();
        clock_.wake();
    });
    QObject::connect(socket, &QTcpSocket::connected, socket, [this] { clock_.wake(); });
    QObject::connect(socket, &QTcpSocket::errorOccurred, socket,
                     [this, lost](QAbstractSocket::SocketError) { lost(socket_->errorString()); });
    QObject::connect(socket, &QTcpSocket::disconnected, socket,
                     [lost] { lost(QStringLiteral("the analyzer closed the connection")); });
}

// The signals are cut first, so abort cannot run the loss handler while the connection is being
// destroyed.
ScpiConnection::~ScpiConnection() {
    socket_->disconnect();
    socket_->abort();
}

// Each line is flushed at once, so the file already holds it before the next exchange starts.
void ScpiConnection::trace(const char* direction, const QString& text) {
    if (!trace_) return;
    const QString line = clock_.currentDateTime().toString(Qt::ISODateWithMs) + QLatin1Char(' ') +
                         QLatin1String(direction) + QLatin1Char(' ') +
                         ShowControlCharacters(text) + QLatin1Char('\n');
    trace_->write(line.toUtf8());
    trace_->flush();
}

void ScpiConnection::fail(const QString& description) {
    broken_ = description;
    trace("!!", description);
    socket_->disconnect();
    socket_->abort();
    throw AnalyzerError(description);
}

// Only the timer sets timedOut. The result is done() checked once more, so a reply that arrives
// just as the timer fires still counts as success. The limit is capped at 2^30 ms so that the cast
// to int cannot overflow when sweepMs adds up large values.
bool ScpiConnection::waitFor(qint64 limitMs, const std::function<bool()>& done) {
    bool timedOut = false;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &timer, [&] {
        timedOut = true;
        clock_.wake();
    });
    timer.start(static_cast<int>(std::min<qint64>(limitMs, 1 << 30)));
    clock_.wait(-1, [&] { return timedOut || done(); });
    return done();
}

void ScpiConnection::readAvailable() {
    reader_.append(socket_->readAll());
}

void ScpiConnection::open() {
    trace("..", QStringLiteral("connecting to %1 port %2").arg(host_).arg(port_));
    socket_->connectToHost(host_, port_);
    const bool connected = waitFor(limits_.replyMs, [&] {
        return socket_->state() == QAbstractSocket::ConnectedState || !lost_.isEmpty();
    });
    // A loss recorded during the wait makes the state check fail even though the predicate was
    // satisfied.
    if (socket_->state() == QAbstractSocket::ConnectedState) {
        // Low delay sends each short command line without coalescing, and keep-alive holds an idle
        // connection open.
        socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        socket_->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
        trace("..", QStringLiteral("connected"));
        return;
    }
    // The recorded loss reason is preferred, and the timeout text is used only when nothing was
    // lost.
    fail(QStringLiteral("Cannot connect to %1: %2")
             .arg(resource_, connected || !lost_.isEmpty()
                                 ? lost_
                                 : QStringLiteral("no connection within %1 s")
                                       .arg(seconds(limits_.replyMs))));
}

bool ScpiConnection::keepsAlive() const {
    return socket_->socketOption(QAbstractSocket::KeepAliveOption).toInt() != 0;
}

void ScpiConnection::reconnect() {
    // The reason is copied because lost_ is cleared before the new attempt, and both messages
    // still name it.
    const QString reason = lost_;
    const QString notice = QStringLiteral("Connection to %1 was lost while idle (%2); connecting again")
                               .arg(resource_, reason);
    trace("..", notice);
    std::fprintf(stderr, "%s\n", qPrintable(notice));
    std::fflush(stderr);
    // The old socket's handlers are cut before abort, so its loss cannot be recorded against the
    // new socket.
    socket_->disconnect();
    socket_->abort();
    socket_ = std::make_unique<QTcpSocket>();
    watch(socket_.get());
    // Bytes left from the old connection must not join the first reply on the new one. Resetting
    // answered_ brings back the one-client hint for the new connection.
    reader_.clear();
    lost_.clear();
    lostIdle_ = false;
    answered_ = false;
    try {
        open();
    } catch (const AnalyzerError& e) {
        // open's own fail has already set broken_; it is replaced here by a message that names
        // both the original loss and the failed retry.
        broken_ = QStringLiteral("Connection to %1 lost: %2; connecting again failed: %3")
                      .arg(resource_, reason, e.description());
        throw AnalyzerError(broken_);
    }
    if (onReconnected_) onReconnected_();
}

QString ScpiConnection::exchange(const QString& line, qint64 limitMs) {
    // The order matters. A permanent failure comes first, then at most one idle reconnect, and
    // only then does a loss that still remains fail the exchange.
    if (!broken_.isEmpty()) throw AnalyzerError(broken_);
    if (!lost_.isEmpty() && lostIdle_ && reconnectAllowed_ && !exchanging_) reconnect();
    if (!lost_.isEmpty())
        fail(QStringLiteral("Connection to %1 lost: %2").arg(resource_, lost_));
    // Counted before the line is sent, so exchanges that later fail are counted too.
    ++roundTrips_;
    if (counter_) ++*counter_;
    // A line nobody asked for would otherwise pass for the next reply.
    while (const auto stray = reader_.takeLine())
        trace("<-", QStringLiteral("(unasked, ignored) ") + QString::fromUtf8(stray->text));
    trace("->", line);
    WriteNow(*socket_, line.toUtf8() + '\n');
    std::optional<ScpiLineReader::Line> reply;
    // Takes at most one line. The wait also ends on reader overflow or a loss, and those cases are
    // told apart after the wait.
    auto arrived = [&] {
        if (!reply) reply = reader_.takeLine();
        return reply.has_value() || reader_.overflowing() || !lost_.isEmpty();
    };
    {
        // A loss seen from here on is the operation's, however the wait ends.
        exchanging_ = true;
        // The guard clears exchanging_ even if the wait throws.
        const std::unique_ptr<bool, void (*)(bool*)> done(&exchanging_, [](bool* f) { *f = false; });
        waitFor(limitMs, arrived);
    }
    if (reply && !reply->tooLong) {
        const QString text = QString::fromUtf8(reply->text);
        trace("<-", text);
        answered_ = true;
        // Only the line end may be a control character; the line itself came
        // whole, so the connection stays usable.
        if (HasControlCharacters(text))
            throw AnalyzerError(QStringLiteral("Reply from %1 to \"%2\" is malformed: it holds a "
                                               "control character: \"%3\"")
                                    .arg(resource_, line,
                                         ShowControlCharacters(text.size() > 200
                                                                   ? text.left(200) + QStringLiteral("...")
                                                                   : text)));
        return text;
    }
    // A reply that is too long fails the connection, unlike a control character, and each later
    // exchange rethrows the failure.
    if ((reply && reply->tooLong) || reader_.overflowing())
        fail(QStringLiteral("Reply from %1 to \"%2\" is longer than %3 bytes")
                 .arg(resource_, line)
                 .arg(kMaxScpiLine));
    if (!lost_.isEmpty())
        fail(QStringLiteral("Connection to %1 lost: %2").arg(resource_, lost_));
    // An analyzer's SCPI server commonly serves one client at a time and
    // leaves the others connected but unanswered.
    const QString hint = answered_ ? QString()
                                   : QStringLiteral("; another client may hold the instrument "
                                                    "(its SCPI server may answer one at a time)");
    // A timeout fails the connection as well, so a late reply is never returned as the answer to a
    // later line.
    fail(QStringLiteral("No reply from %1 to \"%2\" within %3 s%4")
             .arg(resource_, line, seconds(limitMs), hint));
}

}  // namespace marlix
