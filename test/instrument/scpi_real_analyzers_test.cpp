// The network backend against analyzers as they really answer, not as our
// own simulator does: a small fake instrument in this process, served by the
// event loop the client's waits run.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <functional>
#include <optional>

#include "app/real_clock.h"
#include "app/session.h"
#include "app/session_helpers.h"
#include "app/window_model.h"
#include "instrument/errors.h"
#include "instrument/scpi_backend.h"
#include "instrument/scpi_connection.h"
#include "instrument/scpi_text.h"

using namespace marlix;

namespace {

QCoreApplication& app() {
    static int argc = 1;
    static char name[] = "test_instrument";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* a =
        QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    return a ? *a : *QCoreApplication::instance();
}

// An instrument that keeps an error queue and an event status register as
// SCPI says, takes any other command silently and answers any other query
// "0", unless `custom` handles the unit (its reply, "" for a command).
class FakeAnalyzer {
  public:
    FakeAnalyzer() {
        app();
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* s = server.nextPendingConnection()) {
                ++connections;
                client = s;
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    while (s->canReadLine()) answer(*s, QString::fromUtf8(s->readLine()).trimmed());
                });
            }
        });
    }
    QString resource() const {
        return QString("TCPIP0::127.0.0.1::%1::SOCKET").arg(server.serverPort());
    }
    // Drops the client, and lets the client's side see it go.
    void dropClient() {
        client->disconnectFromHost();
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 200) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }

    QTcpServer server;
    QTcpSocket* client = nullptr;
    int connections = 0;
    QStringList lines;  // as received
    QStringList queue;
    int esr = 0;
    QString emptyQueue = "+0,\"No error\"";
    std::function<std::optional<QString>(const QString& unit)> custom;
    std::optional<QByteArray> rawEsr;  // the bytes sent for the next *ESR? answer

  private:
    void answer(QTcpSocket& s, const QString& line) {
        lines << line;
        QStringList replies;
        QByteArray raw;
        for (const QString& unit : SplitScpi(line, u';')) {
            const QString header = unit.section(' ', 0, 0).toUpper();
            if (custom) {
                if (const auto r = custom(unit)) {
                    if (!r->isEmpty()) replies << *r;
                    continue;
                }
            }
            if (header == "*CLS") {
                queue.clear();
                esr = 0;
            } else if (header == "*ESR?") {
                if (rawEsr) {
                    raw = *std::exchange(rawEsr, std::nullopt);
                    continue;
                }
                replies << QString::number(std::exchange(esr, 0));
            } else if (header.contains("ERR")) {
                replies << (queue.isEmpty() ? emptyQueue : queue.takeFirst());
            } else if (header == "*OPC?") {
                replies << "1";
            } else if (header.endsWith('?')) {
                replies << "0";
            }
        }
        QByteArray out = replies.join(';').toUtf8();
        if (!raw.isEmpty()) out += (out.isEmpty() ? "" : ";") + raw;
        s.write(out + '\n');
    }
};

// Only network resources here: nothing else may be reached.
class NoLocalAnalyzer : public AnalyzerFactory {
  public:
    std::shared_ptr<AnalyzerApplication> CreateApplication(const QString&) override {
        throw std::logic_error("no local analyzer");
    }
    std::shared_ptr<Configurator> CreateConfigurator(const QString&) override {
        throw std::logic_error("no local analyzer");
    }
};

std::shared_ptr<AnalyzerApplication> connect(FakeAnalyzer& fake, RealClock& clock) {
    return ConnectScpiAnalyzer(fake.resource(), ScpiTable::builtIn(), clock);
}

}  // namespace

// An analyzer may queue an error some time after the command that caused
// it; the message names every entry, oldest first, but none that an
// earlier client left behind.
TEST(ScpiRealAnalyzers, EveryQueuedErrorInTheMessageAndNoneFromAnEarlierClient) {
    FakeAnalyzer fake;
    fake.queue = {"-113,\"Undefined header\""};  // left by someone else
    fake.esr = 0x20;
    fake.custom = [&](const QString& unit) -> std::optional<QString> {
        if (unit.startsWith("SENSe1:FREQuency:CENTer")) {
            fake.queue << "-221,\"Settings conflict\"";  // its status bit comes later
            return "";
        }
        if (unit.startsWith("SENSe1:FREQuency:SPAN")) {
            fake.queue << "-222,\"Data out of range\"";
            fake.esr |= 0x10;
            return "";
        }
        return std::nullopt;
    };
    RealClock clock(0);
    const auto analyzer = connect(fake, clock);
    EXPECT_EQ(fake.lines.first(), "*CLS;:FORMat:DATA ASCii;*ESR?");
    const auto channel = analyzer->GetActiveChannel();
    channel->SetCenterFrequency(5e8);
    try {
        channel->SetSpan(0);
        FAIL() << "no error";
    } catch (const AnalyzerError& e) {
        EXPECT_EQ(e.description(), "Settings conflict; Data out of range (errors -221, -222 from " +
                                       fake.resource() + " after \"SENSe1:FREQuency:SPAN 0\")");
    }
}

// Start-up empties the error queue. Instruments write the empty queue with
// or without a sign; one that never says it is empty ends start-up with an
// error instead of holding it for ever.
TEST(ScpiRealAnalyzers, StartUpEmptiesTheQueueWhateverTheEmptyAnswerLooksLike) {
    struct Case {
        const char* empty;  // the answer once the queue is empty
        bool ends;
    };
    for (const Case& c : {Case{"0,\"No error\"", true}, Case{"+0,\"No error\"", true},
                          Case{"0", true}, Case{"-350,\"Queue overflow\"", false}}) {
        SCOPED_TRACE(c.empty);
        FakeAnalyzer fake;
        fake.emptyQueue = c.empty;
        fake.queue = {"-100,\"Command error\"", "-200,\"Execution error\""};
        int reads = 0;
        fake.custom = [&](const QString& unit) -> std::optional<QString> {
            if (unit == "system:error?") ++reads;
            if (unit.startsWith("sens:freq:stop?")) return "+9.00000000000E+009";
            return std::nullopt;
        };
        RealClock clock(0);
        NoLocalAnalyzer local;
        AnalyzerRouter router(local, ScpiTable::builtIn(), clock);
        WindowModel model;
        Session s(router, clock, model);
        s.settings.UseResourceName = true;
        s.settings.ResourceName = fake.resource();
        if (c.ends) {
            ConnectAnalyzer(s);
            EXPECT_EQ(s.info.MaxFrequency, 9e9);
            EXPECT_EQ(reads, 1);  // the connection's *CLS emptied the queue
            continue;
        }
        try {
            ConnectAnalyzer(s);
            ADD_FAILURE() << "start-up went on";
        } catch (const AnalyzerError& e) {
            EXPECT_EQ(e.description(),
                      "The error queue of " + fake.resource() +
                          " did not say it was empty within 200 reads of \"system:error?\"; the "
                          "last reply was \"-350,\"Queue overflow\"\"");
        }
        EXPECT_EQ(reads, kMaxErrorQueueReads);
    }
}

// A NUL taken for the end of a number, an escape sequence reaching the
// operator's terminal: a reply with a control character is refused, and
// shown with such characters as \xNN, in the message and the I/O trace.
TEST(ScpiRealAnalyzers, ControlCharactersInAReplyAreRefusedAndShownEscaped) {
    QTemporaryDir dir;
    const QString tracePath = dir.path() + "/trace.txt";
    qputenv("MARLIX_SCPI_LOG", tracePath.toUtf8());
    struct Case {
        QByteArray identity;  // empty: the *ESR? answer is `status`
        QByteArray status;
        QString shown;
    };
    const Case cases[] = {
        {"Calvora,\x1b[2JT4412A,MY1,A.1", {}, "\"Calvora,\\x1b[2JT4412A,MY1,A.1;0\""},
        {{}, QByteArray("0\0junk", 6), "\"0;0\\x00junk\""},
    };
    for (const Case& c : cases) {
        FakeAnalyzer fake;
        RealClock clock(0);
        const auto analyzer = connect(fake, clock);
        fake.custom = [&](const QString& unit) -> std::optional<QString> {
            if (unit == "*IDN?" && !c.identity.isEmpty()) return QString::fromUtf8(c.identity);
            return std::nullopt;
        };
        if (!c.status.isEmpty()) fake.rawEsr = c.status;
        try {
            analyzer->GetIdentity();
            ADD_FAILURE() << "taken: " << c.shown.toStdString();
        } catch (const AnalyzerError& e) {
            EXPECT_TRUE(e.description().startsWith("Reply from " + fake.resource() +
                                                   " to \"*IDN?;*ESR?\" is malformed"))
                << qPrintable(e.description());
            EXPECT_TRUE(e.description().endsWith(c.shown)) << qPrintable(e.description());
            EXPECT_FALSE(HasControlCharacters(e.description()));
        }
    }
    qunsetenv("MARLIX_SCPI_LOG");
    QFile trace(tracePath);
    ASSERT_TRUE(trace.open(QIODevice::ReadOnly));
    const QByteArray text = trace.readAll();
    EXPECT_TRUE(text.contains("<- Calvora,\\x1b[2JT4412A")) << text.toStdString();
    EXPECT_TRUE(text.contains("<- 0;0\\x00junk")) << text.toStdString();
    EXPECT_FALSE(text.contains('\x1b'));
    EXPECT_FALSE(text.contains('\0'));
}

// A loop run waits minutes between passes; a connection dropped meanwhile
// is opened again once, while one dropped in the middle of a pass stays an
// error: whatever the analyzer held for the pass may be gone.
TEST(ScpiRealAnalyzers, ADroppedIdleConnectionIsOpenedAgainOnlyBetweenPasses) {
    QTemporaryDir dir;
    qputenv("MARLIX_SCPI_LOG", (dir.path() + "/trace.txt").toUtf8());
    FakeAnalyzer fake;
    RealClock clock(0);
    const auto analyzer = connect(fake, clock);
    qunsetenv("MARLIX_SCPI_LOG");

    fake.dropClient();
    analyzer->markIdleUntilPreset();
    analyzer->Preset();
    EXPECT_EQ(fake.connections, 2);
    EXPECT_EQ(fake.lines.mid(1),
              (QStringList{"*CLS;:FORMat:DATA ASCii;*ESR?", "SYSTem:PRESet;*ESR?"}));
    QFile trace(dir.path() + "/trace.txt");
    ASSERT_TRUE(trace.open(QIODevice::ReadOnly));
    const QString said = QString::fromUtf8(trace.readAll());
    EXPECT_TRUE(said.contains(".. Connection to " + fake.resource() + " was lost while idle ("))
        << qPrintable(said);
    EXPECT_TRUE(said.contains("); connecting again\n")) << qPrintable(said);

    // After the pass's preset the run relies on what it set up.
    fake.dropClient();
    try {
        analyzer->GetActiveChannel()->SetSpan(0);
        FAIL() << "no error";
    } catch (const AnalyzerError& e) {
        EXPECT_TRUE(e.description().startsWith("Connection to " + fake.resource() + " lost: "))
            << qPrintable(e.description());
    }
    EXPECT_EQ(fake.connections, 2);
}

TEST(ScpiRealAnalyzers, TheConnectionKeepsItselfAlive) {
    FakeAnalyzer fake;
    RealClock clock(0);
    ScpiConnection connection(fake.resource(), "127.0.0.1", fake.server.serverPort(), clock,
                              ScpiLimits{}, {});
    connection.open();
    EXPECT_TRUE(connection.keepsAlive());
}
