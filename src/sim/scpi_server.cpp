#include "sim/scpi_server.h"

#include <algorithm>

#include "instrument/socket_write.h"

namespace marlix::sim {

namespace {
constexpr qint64 kMaxPendingReplies = 4 * kMaxScpiLine;
}  // namespace

ScpiServer::ScpiServer(std::shared_ptr<SimulatedAnalyzer::State> state, ScpiTable table)
    : instrument_(std::move(state), std::move(table)) {
    connect(&server_, &QTcpServer::newConnection, this, &ScpiServer::takeNextClient);
}

void ScpiServer::listen(const QHostAddress& address, quint16 port) {
    if (!server_.listen(address, port))
        throw Failure(QStringLiteral("Cannot listen on %1 port %2: %3")
                          .arg(address.toString())
                          .arg(port)
                          .arg(server_.errorString()));
}

void ScpiServer::takeNextClient() {
    if (client_ || !server_.hasPendingConnections()) return;
    client_ = server_.nextPendingConnection();
    reader_.clear();
    client_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    connect(client_, &QTcpSocket::readyRead, this, &ScpiServer::readClient);
    connect(client_, &QTcpSocket::disconnected, this, &ScpiServer::clientGone);
    connect(client_, &QTcpSocket::bytesWritten, this, &ScpiServer::readClient);
    readClient();
}

void ScpiServer::readClient() {
    if (!client_) return;
    // Read in bounded pieces so a client that sends without end costs no
    // more memory than one line.
    // A client that sends without reading the replies is not read further
    // until they have gone out, so neither buffer grows without bound.
    while (client_ && client_->bytesAvailable() > 0 && client_->bytesToWrite() < kMaxPendingReplies) {
        reader_.append(client_->read(std::min(client_->bytesAvailable(), kMaxScpiLine)));
        while (const auto line = reader_.takeLine()) {
            if (line->tooLong) {
                instrument_.tooLong();
                continue;
            }
            const auto reply = instrument_.execute(QString::fromUtf8(line->text));
            if (reply.any && client_) WriteNow(*client_, reply.text.toUtf8() + '\n');
        }
    }
}

void ScpiServer::clientGone() {
    if (client_) {
        client_->disconnect(this);
        client_->deleteLater();
    }
    client_ = nullptr;
    reader_.clear();
    takeNextClient();
}

}  // namespace marlix::sim
