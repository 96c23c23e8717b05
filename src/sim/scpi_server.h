#pragma once

// The simulated analyzer's SCPI socket server: lines in, lines out, several
// clients at once as an analyzer's socket server allows, all of them driving
// the one instrument state. Each line is carried out whole, in the order the
// lines arrive. Event-driven on Qt's event loop, so anyone who can reach the
// port is bounded: what is read and what waits to be sent per client, the
// number of clients, the time a half line may hold a client.

#include <QHostAddress>
#include <QObject>
#include <QTcpServer>
#include <memory>
#include <vector>

#include "instrument/scpi_text.h"
#include "sim/scpi_instrument.h"

class QTcpSocket;

namespace marlix::sim {

struct ScpiServerLimits {
    int maxClients = 16;
    // A client that sent part of a line and then nothing for this long is
    // closed; a client with nothing unfinished may stay silent for ever.
    qint64 idleMs = 10 * 60 * 1000;
};

class ScpiServer : public QObject {
    Q_OBJECT
  public:
    ScpiServer(std::shared_ptr<SimulatedAnalyzer::State> state, ScpiTable table,
               ScpiServerLimits limits = {});
    ~ScpiServer() override;

    // Throws Failure with the system's reason.
    void listen(const QHostAddress& address, quint16 port);
    QHostAddress address() const { return server_.serverAddress(); }
    quint16 port() const { return server_.serverPort(); }
    int clients() const { return static_cast<int>(clients_.size()); }

    // What is read from one client before its lines are carried out, and the
    // replies it may leave unread before the server stops reading it.
    static constexpr qint64 kReadBuffer = kMaxScpiLine;
    static constexpr qint64 kMaxUnreadReplies = 4 * kMaxScpiLine;

  private:
    struct Client;
    void accept();
    void serve(Client& client);
    void drop(Client& client);

    ScpiInstrument instrument_;
    ScpiServerLimits limits_;
    QTcpServer server_;
    std::vector<std::unique_ptr<Client>> clients_;
};

}  // namespace marlix::sim
