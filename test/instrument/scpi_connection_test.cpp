// Waiting for a reply runs the program's event loop through its clock: the
// window (here a ticking timer) goes on while the analyzer takes its time,
// and the time limit holds without anything polling.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <memory>

#include "app/real_clock.h"
#include "instrument/errors.h"
#include "instrument/scpi_connection.h"
#include "instrument/socket_write.h"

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
        // It never answered: perhaps it serves someone else.
        EXPECT_EQ(e.description(), "No reply from " + quiet +
                                       " to \"SYST:ERR?\" within 0.2 s; another client may hold "
                                       "the instrument (its SCPI server may answer one at a time)");
    }
    // The connection is of no further use, and says so at once.
    EXPECT_THROW(never.exchange("*IDN?", 60000), AnalyzerError);
}

TEST(SocketWrite, WhatTheSystemCannotTakeNowGoesLaterInOrder) {
    app();
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, server.serverPort());
    ASSERT_TRUE(client.waitForConnected(5000));
    ASSERT_TRUE(server.waitForNewConnection(5000));
    std::unique_ptr<QTcpSocket> peer(server.nextPendingConnection());
    // Nobody reads yet: numbered lines go out until the system's buffers are
    // full, and the rest waits on the socket. Once the reader has made room,
    // later lines still go behind what waits.
    QByteArray sent;
    int number = 0;
    auto send = [&] {
        const QByteArray line = QByteArray::number(number++).rightJustified(8, '0') +
                                QByteArray(8183, 'x') + '\n';
        sent += line;
        WriteNow(client, line);
    };
    while (client.bytesToWrite() == 0 && sent.size() < (256 << 20)) send();
    ASSERT_GT(client.bytesToWrite(), 0);
    QByteArray received;
    while (received.size() < (1 << 20) && peer->waitForReadyRead(1000)) received += peer->readAll();
    for (int i = 0; i < 10; ++i) send();

    QElapsedTimer elapsed;
    elapsed.start();
    while (received.size() < sent.size() && elapsed.elapsed() < 20000) {
        if (client.bytesToWrite() > 0) client.waitForBytesWritten(10);
        peer->waitForReadyRead(10);
        received += peer->readAll();
    }
    EXPECT_EQ(received.size(), sent.size());
    EXPECT_TRUE(received == sent);
}
