// The check over the network while someone else holds a session with the
// same marlix-analyzer, as people try their scripts while a check runs.

#include <gtest/gtest.h>

#include <QTcpSocket>

#include "network_fixture.h"

namespace marlix::testing {
namespace {

TEST(ServerClients, ACheckRunsWhileAnotherClientIsConnected) {
    AnalyzerServer server;
    QTcpSocket other;
    other.connectToHost(QStringLiteral("127.0.0.1"), server.port());
    ASSERT_TRUE(other.waitForConnected(5000));
    other.write("*IDN?\n");
    ASSERT_TRUE(other.waitForReadyRead(5000));
    other.readAll();

    // Served one at a time, the check would get no reply and end in error.
    const RunOutcome o = RunProgram({"/AUTO", "/EXIT", "/ResourceName", server.resource()});
    EXPECT_EQ(o.status, 0) << o.out.toStdString();

    // The other session is still served, on the instrument the check left.
    other.write("SENS1:SWE:POIN?\n");
    ASSERT_TRUE(other.waitForReadyRead(5000));
    EXPECT_TRUE(other.readAll().endsWith("\n"));
}

}  // namespace
}  // namespace marlix::testing
