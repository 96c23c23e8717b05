#pragma once

// The simulated analyzer's SCPI socket server: lines in, lines out, one
// client at a time (others wait in the listen queue), the instrument's
// state kept between connections. Event-driven on Qt's event loop.

#include <QHostAddress>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QPointer>

#include "instrument/scpi_text.h"
#include "sim/scpi_instrument.h"

namespace marlix::sim {

class ScpiServer : public QObject {
    Q_OBJECT
  public:
    ScpiServer(std::shared_ptr<SimulatedAnalyzer::State> state, ScpiTable table);

    // Throws Failure with the system's reason.
    void listen(const QHostAddress& address, quint16 port);
    QHostAddress address() const { return server_.serverAddress(); }
    quint16 port() const { return server_.serverPort(); }

  private:
    void takeNextClient();
    void readClient();
    void clientGone();

    ScpiInstrument instrument_;
    QTcpServer server_;
    QPointer<QTcpSocket> client_;
    ScpiLineReader reader_;
};

}  // namespace marlix::sim
