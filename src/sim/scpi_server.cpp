#include "sim/scpi_server.h"

#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <climits>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include "instrument/socket_write.h"

namespace marlix::sim {

namespace {

const QByteArray kBusy = QByteArrayLiteral("marlix-analyzer: busy, at most %1 clients at once\n");

// A script writes a setting and then its query as two small sends; the
// second waits in the client's system for the first one's acknowledgement,
// which the system here would hold back for tens of milliseconds hoping to
// piggyback it on a reply. A setting has no reply, so acknowledge at once.
// The system keeps this mode only for a while, so it is asked anew each time
// something is read.
void AcknowledgeAtOnce(QTcpSocket& socket) {
#ifdef TCP_QUICKACK
    const int on = 1;
    const qintptr fd = socket.socketDescriptor();
    if (fd >= 0) ::setsockopt(static_cast<int>(fd), IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
#else
    Q_UNUSED(socket);
#endif
}

}  // namespace

struct ScpiServer::Client {
    QTcpSocket* socket = nullptr;
    ScpiLineReader reader;
    QTimer* idle = nullptr;  // the socket's child: it goes with the socket
    bool serving = false;  // inside serve(): dropping waits until it returns
    bool gone = false;
};

ScpiServer::ScpiServer(std::shared_ptr<SimulatedAnalyzer::State> state, ScpiTable table,
                       ScpiServerLimits limits)
    : instrument_(std::move(state), std::move(table)), limits_(limits) {
    connect(&server_, &QTcpServer::newConnection, this, &ScpiServer::accept);
}

ScpiServer::~ScpiServer() {
    for (const auto& c : clients_) {
        c->socket->disconnect(this);
        delete c->socket;
    }
}

void ScpiServer::listen(const QHostAddress& address, quint16 port) {
    if (!server_.listen(address, port))
        throw Failure(QStringLiteral("Cannot listen on %1 port %2: %3")
                          .arg(address.toString())
                          .arg(port)
                          .arg(server_.errorString()));
}

void ScpiServer::accept() {
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        // Qt reads a socket into an unbounded buffer unless told otherwise.
        socket->setReadBufferSize(kReadBuffer);
        // One that went while it waited to be taken never reports it again.
        if (socket->state() != QAbstractSocket::ConnectedState) {
            socket->deleteLater();
            continue;
        }
        if (clients() >= limits_.maxClients) {
            WriteNow(*socket, QString::fromLatin1(kBusy).arg(limits_.maxClients).toLatin1());
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            socket->disconnectFromHost();
            continue;
        }
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        clients_.push_back(std::make_unique<Client>());
        Client* c = clients_.back().get();
        c->socket = socket;
        c->idle = new QTimer(socket);
        c->idle->setSingleShot(true);
        connect(c->idle, &QTimer::timeout, this, [this, c] { drop(*c); });
        connect(socket, &QTcpSocket::readyRead, this, [this, c] {
            AcknowledgeAtOnce(*c->socket);
            serve(*c);
        });
        connect(socket, &QTcpSocket::bytesWritten, this, [this, c] { serve(*c); });
        connect(socket, &QTcpSocket::disconnected, this, [this, c] { drop(*c); });
        connect(socket, &QTcpSocket::errorOccurred, this, [this, c] {
            if (c->socket->state() != QAbstractSocket::ConnectedState) drop(*c);
        });
        serve(*c);
    }
}

void ScpiServer::serve(Client& c) {
    if (c.gone || c.serving) return;
    c.serving = true;
    QTcpSocket& s = *c.socket;
    // Line by line, and only while the client takes its replies: what one
    // client leaves unread stops its own reading, in Qt's bounded buffer and
    // then in the system's, and costs no more.
    while (!c.gone && s.state() == QAbstractSocket::ConnectedState &&
           s.bytesToWrite() < kMaxUnreadReplies) {
        if (auto line = c.reader.takeLine()) {
            if (line->tooLong) {
                instrument_.tooLong();
                continue;
            }
            const auto reply = instrument_.execute(QString::fromUtf8(line->text));
            if (reply.any) WriteNow(s, reply.text.toUtf8() + '\n');
        } else if (s.bytesAvailable() > 0) {
            c.reader.append(s.read(std::min(s.bytesAvailable(), kMaxScpiLine)));
        } else {
            break;
        }
    }
    c.serving = false;
    if (c.gone) {
        drop(c);
        return;
    }
    if (c.reader.pending() > 0 || c.reader.overflowing())
        c.idle->start(static_cast<int>(std::min<qint64>(limits_.idleMs, INT_MAX)));
    else
        c.idle->stop();
}

void ScpiServer::drop(Client& c) {
    c.gone = true;
    if (c.serving) return;  // serve() drops it on its way out
    c.idle->disconnect(this);
    c.idle->stop();
    c.socket->disconnect(this);
    c.socket->abort();
    c.socket->deleteLater();
    std::erase_if(clients_, [&c](const auto& p) { return p.get() == &c; });
}

}  // namespace marlix::sim
