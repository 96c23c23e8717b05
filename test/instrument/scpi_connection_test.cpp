// Waiting for a reply runs the program's event loop through its clock: the
// window (here a ticking timer) goes on while the analyzer takes its time,
// and the time limit holds without anything polling.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <memory>

#include "app/real_clock.h"
#include "instrument/errors.h"
#include "instrument/scpi_connection.h"

using namespace marlix;

namespace {

// An analyzer in this process that answers "0" to each line after `delayMs`,
// or never when delayMs < 0. It is served by the very event loop the
// client's wait runs, so a wait that blocked the loop would never see a reply.
class SlowAnalyzer {
  public:
    explicit SlowAnalyzer(int delayMs) {
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, [this, delayMs] {
            QTcpSocket* s = server.nextPendingConnection();
            QObject::connect(s, &QTcpSocket::readyRead, s, [s, delayMs] {
                while (s->canReadLine()) {
                    s->readLine();
                    if (delayMs >= 0) QTimer::singleShot(delayMs, s, [s] { s->write("0\n"); });
                }
            });
        });
    }
    QTcpServer server;
};

QCoreApplication& app() {
    static int argc = 1;
    static char name[] = "test_instrument";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* a = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    return a ? *a : *QCoreApplication::instance();
}

}  // namespace

TEST(ScpiConnection, EventsGoOnWhileAReplyIsAwaitedAndTheLimitHolds) {
    app();
    RealClock clock(0);  // time scale 0: network limits are real time all the same
    SlowAnalyzer slow(300);
    const QString resource = QString("TCPIP0::127.0.0.1::%1::SOCKET").arg(slow.server.serverPort());
    ScpiConnection connection(resource, "127.0.0.1", slow.server.serverPort(), clock, ScpiLimits{},
                              {});
    connection.open();
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(20);
    EXPECT_EQ(connection.exchange("*ESR?", 5000), "0");
    EXPECT_GE(ticks, 5);  // about 15 in the 300 ms

    SlowAnalyzer silent(-1);
    const QString quiet = QString("TCPIP0::127.0.0.1::%1::SOCKET").arg(silent.server.serverPort());
    ScpiConnection never(quiet, "127.0.0.1", silent.server.serverPort(), clock, ScpiLimits{}, {});
    never.open();
    try {
        never.exchange("SYST:ERR?", 200);
        FAIL() << "no error";
    } catch (const AnalyzerError& e) {
        EXPECT_EQ(e.description(), "No reply from " + quiet + " to \"SYST:ERR?\" within 0.2 s");
    }
    // The connection is of no further use, and says so at once.
    EXPECT_THROW(never.exchange("*IDN?", 60000), AnalyzerError);
}
