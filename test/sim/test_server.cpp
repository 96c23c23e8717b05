// marlix-analyzer as a daemon anyone on the port can reach: several clients
// at once, clients that go at awkward moments, and clients that try to make
// it hold memory or a connection. Loopback only; every wait has a limit.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <list>

#include "instrument/scpi_table.h"
#include "server_fixture.h"

namespace marlix::sim {
namespace {

using testing::Client;
using testing::ServedAnalyzer;


TEST(Server, GoesOnServingWhateverOrderClientsComeAndGoIn) {
    ServedAnalyzer server;
    {
        Client a(server.port());
        ASSERT_EQ(a.query("*IDN?").left(8), "Calvora,");
        {
            // Connects while A is served and goes again without a word.
            Client b(server.port());
            b.socket.disconnectFromHost();
        }
        EXPECT_EQ(a.query("*OPC?"), "1");
        a.socket.disconnectFromHost();
    }
    Client c(server.port());
    EXPECT_EQ(c.query("*OPC?", 2000), "1");

    // Two clients at once, one instrument: what one sets the other reads.
    Client d(server.port());
    EXPECT_EQ(c.query("SENS1:FREQ:STOP 2e9;*OPC?"), "1");
    EXPECT_EQ(d.query("SENS1:FREQ:STOP?").toDouble(), 2e9);
    EXPECT_EQ(c.query("*OPC?"), "1");
}

TEST(Server, AClientBeyondSixteenIsToldWhyAndClosed) {
    ServedAnalyzer server;
    std::list<Client> clients;
    for (int i = 0; i < 16; ++i) clients.emplace_back(server.port());
    for (Client& c : clients) ASSERT_EQ(c.query("*OPC?"), "1");
    Client extra(server.port());
    const auto why = extra.line();
    ASSERT_TRUE(why);
    EXPECT_TRUE(why->contains("at most 16")) << why->toStdString();
    EXPECT_TRUE(extra.closedWithin(3000));
    // One going makes room for the next, even one the server had stopped
    // reading because it left its replies unread.
    Client& stuck = clients.front();
    stuck.socket.setReadBufferSize(4096);
    const QByteArray chunk = QByteArray("*IDN?\n").repeated(10000);
    QElapsedTimer stalled;
    stalled.start();
    while (stalled.elapsed() < 1000) {
        if (stuck.socket.bytesToWrite() < 1024 * 1024) stuck.socket.write(chunk);
        if (stuck.socket.waitForBytesWritten(50)) stalled.restart();
    }
    clients.pop_front();
    QElapsedTimer t;
    t.start();
    QByteArray reply;
    while (reply != "1" && t.elapsed() < 3000) {
        Client next(server.port());
        reply = next.query("*OPC?", 1000);
    }
    EXPECT_EQ(reply, "1");
}

TEST(Server, MemoryStaysBoundedUnderAClientThatNeverReadsItsReplies) {
    ServedAnalyzer server;
    Client flood(server.port());
    flood.socket.setReadBufferSize(4096);  // the client itself takes no replies either
    Client other(server.port());
    // Up to 96 MiB of queries whose replies are never taken; the server may
    // stop taking them, which ends the flood once nothing moves for a second.
    const QByteArray chunk = QByteArray("*IDN?\n").repeated(64 * 1024 / 6);
    qint64 sent = 0;
    QElapsedTimer total, stalled;
    total.start();
    stalled.start();
    while (sent < 96LL * 1024 * 1024 && stalled.elapsed() < 1000 && total.elapsed() < 20000) {
        if (flood.socket.bytesToWrite() < 1024 * 1024) {
            flood.socket.write(chunk);
            sent += chunk.size();
        }
        if (flood.socket.waitForBytesWritten(50)) stalled.restart();
    }
    const double resident = server.residentMiB();
    EXPECT_GT(resident, 0);
#ifndef MARLIX_SANITIZED
    // Under the sanitizers the resident size is theirs (shadow memory, freed
    // blocks held back), not the server's.
    EXPECT_LT(resident, 64) << "after " << sent / (1024 * 1024) << " MiB sent";
#endif
    // Meanwhile everyone else is served.
    EXPECT_EQ(other.query("*OPC?"), "1");
}

TEST(Server, AHalfLineHoldsNothingAndIsClosedAfterTheIdleLimit) {
    ServedAnalyzer server({"--idle-limit", "0.5"});
    Client half(server.port());
    half.send("*IDN");
    Client other(server.port());
    EXPECT_EQ(other.query("*OPC?"), "1");
    EXPECT_TRUE(half.closedWithin(5000));
    // A client with nothing unfinished may stay silent.
    EXPECT_EQ(other.query("*OPC?"), "1");
}

TEST(Server, HelpListsWhatItUnderstandsAndItsBounds) {
    QProcess help;
    help.start(QStringLiteral(MARLIX_ANALYZER_PROGRAM), {"--help"});
    ASSERT_TRUE(help.waitForFinished(10000));
    const QString text = QString::fromUtf8(help.readAllStandardOutput());
    const ScpiTable table = ScpiTable::builtIn();
    for (const QString& key : table.keysByLength())
        EXPECT_TRUE(text.contains(table.text(key))) << key.toStdString();
    for (const char* said : {"SENSe1:SWEep:POINts?", "SENSe1:SWEep:GROups:COUNt?", "*STB?", "*SRE?",
                             "*ESE?", "FDATA?", "SENS1:X?", "16 clients", "--idle-limit", "-114",
                             "1,000,000 points", "-225", "answers nothing"})
        EXPECT_TRUE(text.contains(QLatin1String(said))) << said;
}

}  // namespace
}  // namespace marlix::sim
