// The whole check over a real socket against marlix-analyzer, beside the
// same check in process; and every way the network can fail a run.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTcpServer>
#include <QElapsedTimer>
#include <QSemaphore>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <atomic>

#include "network_fixture.h"

using namespace marlix::testing;

namespace {

// Each of these is compared line by line between the in-process run and the network run.
const QString kResultsFiles[] = {"MarlixLog.txt", "MarlixLog.csv", "MarlixStatus.txt"};

// What the console says, but the line naming the analyzer and the folder.
std::string consoleLines(const RunOutcome& o) {
    // The analyzer line and the results-folder line differ between any two runs by design. All
    // other lines must match exactly.
    QStringList lines = o.out.split('\n');
    lines.removeIf([](const QString& l) {
        return l.startsWith("Results folder: ") || l.startsWith("Analyzer: ");
    });
    return lines.join('\n').toStdString();
}

// section gives the text before the first newline, or the whole output when there is none.
QString firstLine(const RunOutcome& o) { return o.out.section('\n', 0, 0); }

QString writeProfile(const QTemporaryDir& dir, const QJsonObject& profile) {
    // The file lives inside `dir`, so the caller keeps `dir` alive until the run that reads the
    // profile has finished.
    const QString path = dir.path() + "/profile.json";
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(QJsonDocument(profile).toJson());
    return path;
}

// Status 2, the description names the resource, and the log written so far
// ends with a whole line.
void expectNetworkFailure(const RunOutcome& o, const QString& resource, const QString& reason) {
    EXPECT_EQ(o.status, 2) << qPrintable(o.out);
    EXPECT_TRUE(o.out.contains(resource)) << qPrintable(o.out);
    EXPECT_TRUE(o.out.contains(reason)) << "expected \"" << qPrintable(reason) << "\" in\n"
                                        << qPrintable(o.out);
    // An empty path means the run stopped before it named a results folder; then there is no log
    // to check. A log that was never created is skipped too.
    if (o.resultsPath.isEmpty()) return;
    QFile log(o.resultsPath + "MarlixLog.txt");
    if (!log.open(QIODevice::ReadOnly)) return;
    const QByteArray bytes = log.readAll();
    // Log lines end in CR LF, so a log cut off mid-line would not end with "\r\n". An empty log
    // passes. The last 200 bytes are shown on failure.
    EXPECT_TRUE(bytes.isEmpty() || bytes.endsWith("\r\n")) << bytes.right(200).toStdString();
}

// Between marlix and marlix-analyzer, on its own thread: passes the bytes
// on, and once drops both connections when they have been quiet for
// `idleMs`, as a firewall forgets an idle connection.
class DroppingProxy : public QThread {
  public:
    // `upstream` is the port of the real analyzer server, and `idleMs` is the quiet time before
    // the single drop.
    DroppingProxy(quint16 upstream, int idleMs) : upstream_(upstream), idleMs_(idleMs) {
        // An event loop, even on another thread, needs the application object.
        static int argc = 1;
        static char name[] = "test_instrument";
        static char* argv[] = {name, nullptr};
        // The application object is created only if none exists yet, so one made by another test
        // is reused.
        if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
        start();
        // This blocks until run() is listening and has stored port_. resource() is therefore valid
        // as soon as the constructor returns.
        ready_.acquire();
    }
    ~DroppingProxy() override {
        // quit() ends the exec() loop. wait() then joins the thread, because run()'s handlers
        // touch this object's members and must be finished before they are freed.
        quit();
        wait();
    }
    QString resource() const { return QString("TCPIP0::127.0.0.1::%1::SOCKET").arg(port_); }
    int connections() const { return connections_; }
    bool dropped() const { return dropped_; }

  protected:
    // The server, both socket pointers, the idle timer and the tick timer are locals of this
    // thread. The handlers capture them by reference, which holds only while exec() runs.
    void run() override {
        QTcpServer server;
        server.listen(QHostAddress::LocalHost, 0);
        port_ = server.serverPort();
        QTcpSocket* client = nullptr;
        QTcpSocket* up = nullptr;
        QElapsedTimer quiet;
        // Only the latest pair of sockets is tracked. When marlix connects again after the drop,
        // `client` and `up` are pointed at the new pair, and the tick works on that pair.
        QObject::connect(&server, &QTcpServer::newConnection, [&] {
            client = server.nextPendingConnection();
            // The upstream socket is a child of the client socket, so it is deleted along with it.
            up = new QTcpSocket(client);
            up->connectToHost(QHostAddress::LocalHost, upstream_);
            // This blocks the proxy thread for up to 5 s, until the analyzer accepts. Forwarding
            // then starts on a connected socket.
            up->waitForConnected(5000);
            ++connections_;
            // The idle time counts from the connection and from each chunk passed on in either
            // direction. Any traffic puts the drop off.
            quiet.start();
            // The socket pointers are captured by value. A later connection that reassigns
            // `client` and `up` therefore does not redirect the forwarding of an older pair.
            QObject::connect(client, &QTcpSocket::readyRead, [&quiet, c = client, u = up] {
                u->write(c->readAll());
                quiet.start();
            });
            QObject::connect(up, &QTcpSocket::readyRead, [&quiet, c = client, u = up] {
                c->write(u->readAll());
                quiet.start();
            });
            // Bytes that arrived before the readyRead handler was connected would otherwise wait
            // for the next readyRead. They are passed on here.
            if (client->bytesAvailable() > 0) up->write(client->readAll());
        });
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] {
            // The drop happens once. It needs a connection and at least idleMs_ of quiet. With the
            // 20 ms tick it falls between idleMs_ and about idleMs_ + 20 ms.
            if (dropped_ || !client || !quiet.isValid() || quiet.elapsed() < idleMs_) return;
            dropped_ = true;
            client->disconnectFromHost();
            up->disconnectFromHost();
        });
        tick.start(20);
        // This is released only after the port is stored and the handlers are connected, so the
        // constructor's acquire cannot return early.
        ready_.release();
        exec();
    }

  private:
    quint16 upstream_;
    int idleMs_;
    // The fields are atomic because the proxy thread writes them and the test thread reads them.
    std::atomic<quint16> port_ = 0;
    std::atomic<int> connections_ = 0;
    std::atomic<bool> dropped_ = false;
    QSemaphore ready_;
};

}  // namespace

// A loop run waits between passes with no traffic; a connection dropped
// meanwhile is opened again once, and the run goes on.
TEST(ScpiLoopback, AConnectionDroppedBetweenLoopPassesIsOpenedAgain) {
    AnalyzerServer server;
    // 600 ms of quiet is shorter than the 1.2 s wait between passes but longer than any gap within
    // a pass. So the proxy drops the connection during the wait only.
    DroppingProxy proxy(server.port(), 600);
    QProcessEnvironment env;
    env.insert("MARLIX_TIME_SCALE", "0.02");  // 1.2 s between the passes, busy within them
    const RunOutcome o = RunProgram(
        {"/AUTO", "/EXIT", "/LOOP", "2", "/DELAY", "1", "/ResourceName", proxy.resource()}, env);
    EXPECT_EQ(o.status, 0) << qPrintable(o.out);
    EXPECT_TRUE(proxy.dropped());
    // Two connections means the first one plus exactly one reopen. A reopen inside a pass, or a
    // second reopen, would raise the count.
    EXPECT_EQ(proxy.connections(), 2);
    EXPECT_TRUE(o.out.contains("Connection to " + proxy.resource() + " was lost while idle ("))
        << qPrintable(o.out);
    EXPECT_TRUE(o.out.contains("All loops completed and Marlix passed")) << qPrintable(o.out);
}

// Every shipped profile, including any added later.
TEST(ScpiLoopback, WholeCheckMatchesTheInProcessRunOnEveryShippedProfile) {
    const QDir profiles(QStringLiteral(MARLIX_SOURCE_DIR "/profiles"));
    // The profiles are sorted by name, so the order of runs, and of any failures, stays the same
    // from run to run.
    const QStringList names = profiles.entryList({"*.json"}, QDir::Files, QDir::Name);
    ASSERT_FALSE(names.isEmpty());
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const QString profile = profiles.filePath(name);
        QProcessEnvironment local;
        // This points the in-process simulated analyzer at the same profile that the network
        // server below serves.
        local.insert("MARLIX_ANALYZER", profile);
        const RunOutcome inProcess = RunProgram({"/AUTO", "/EXIT"}, local);

        AnalyzerServer server(profile);
        const RunOutcome network =
            RunProgram({"/AUTO", "/EXIT", "/ResourceName", server.resource()});

        ASSERT_FALSE(inProcess.resultsPath.isEmpty()) << qPrintable(inProcess.out);
        ASSERT_FALSE(network.resultsPath.isEmpty()) << qPrintable(network.out);
        // Each RunProgram gets its own home folder, so the two runs must write to different
        // places.
        EXPECT_NE(inProcess.resultsPath, network.resultsPath);
        EXPECT_TRUE(network.resultsPath.contains("/data/Marlix/Service/Results/"))
            << qPrintable(network.resultsPath);
        EXPECT_EQ(network.status, inProcess.status);
        EXPECT_EQ(firstLine(inProcess), "Analyzer: the simulated analyzer, profile " + profile);
        EXPECT_EQ(firstLine(network),
                  "Analyzer: " + server.resource() + " over the network, SCPI table built in");
        // The console output must be the same for both runs once the analyzer and folder lines are
        // removed.
        EXPECT_EQ(consoleLines(network), consoleLines(inProcess));
        for (const QString& file : kResultsFiles) {
            const std::string expected = ResultLines(inProcess.resultsPath + file);
            // ResultLines takes the dates out. The 50-byte floor stops two empty or missing files
            // from passing as a match.
            EXPECT_GT(expected.size(), 50u) << qPrintable(file) << expected;
            EXPECT_EQ(ResultLines(network.resultsPath + file), expected) << qPrintable(file);
        }
    }
}

TEST(ScpiFaults, ServerKilledMidPass) {
    AnalyzerServer server;
    ProgramRun run;
    // The built-in profile leads to the fixed results folder on the next line. The loop polls that
    // folder's log every 10 ms for up to 30 s, then kills the server whether or not the phrase
    // appeared.
    run.env.insert("MARLIX_TIME_SCALE", "0.2");  // slow enough to be caught mid-pass
    run.start({"/AUTO", "/EXIT", "/ResourceName", server.resource()});
    const QString log = run.home->path() + "/data/Marlix/Service/Results/T4412A_MY61100123/MarlixLog.txt";
    for (int i = 0; i < 3000; ++i) {
        QFile f(log);
        if (f.open(QIODevice::ReadOnly) && f.readAll().contains("Beginning of Phase Lock")) break;
        QThread::msleep(10);
    }
    server.kill();
    const RunOutcome o = run.finish();
    expectNetworkFailure(o, server.resource(), "Connection to " + server.resource() + " lost: ");
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // What was logged before the connection was lost must still be in the log.
    EXPECT_TRUE(f.readAll().contains("Beginning of Phase Lock"));
}

TEST(ScpiFaults, ServerThatNeverAnswers) {
    // Listening but never served: the system accepts the connection and no
    // line ever comes back.
    QTcpServer silent;
    // No handler takes the pending connection, yet the system completes it. The program's first
    // command then waits out MARLIX_SCPI_TIMEOUT, given here as 0.5 s, and that figure appears in
    // the message.
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    const QString resource = QString("TCPIP0::127.0.0.1::%1::SOCKET").arg(silent.serverPort());
    QProcessEnvironment env;
    env.insert("MARLIX_SCPI_TIMEOUT", "0.5");
    const RunOutcome o = RunProgram({"/AUTO", "/EXIT", "/ResourceName", resource}, env);
    expectNetworkFailure(o, resource,
                         "No reply from " + resource +
                             " to \"*CLS;:FORMat:DATA ASCii;*ESR?\" within 0.5 s; another client "
                             "may hold the instrument");
}

TEST(ScpiFaults, NothingListening) {
    quint16 port = 0;
    {
        // The probe gets a free port from the system and closes at the end of the block, so no one
        // is listening on that port during the run.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
    }
    const QString resource = QString("TCPIP0::127.0.0.1::%1::SOCKET").arg(port);
    const RunOutcome o = RunProgram({"/AUTO", "/EXIT", "/ResourceName", resource});
    expectNetworkFailure(o, resource, "Cannot connect to " + resource + ": Connection refused");
}

TEST(ScpiFaults, UnknownHost) {
    // Names under ".invalid" never resolve. Only the start of the reason is checked, because the
    // rest is the system's own message.
    const QString resource = "TCPIP0::no-such-analyzer.invalid::5025::SOCKET";
    QProcessEnvironment env;
    env.insert("MARLIX_SCPI_TIMEOUT", "5");
    const RunOutcome o = RunProgram({"/AUTO", "/EXIT", "/ResourceName", resource}, env);
    expectNetworkFailure(o, resource, "Cannot connect to " + resource + ": ");
}

TEST(ScpiFaults, InstrumentErrorFromAProfileFault) {
    QTemporaryDir dir;
    // The fault makes the third GetTraceMean call answer with error -200 and this description. The
    // description must then show up in the run's failure message.
    const QString profile = writeProfile(
        dir, QJsonObject{{"faults", QJsonArray{QJsonObject{{"operation", "Measurement.GetTraceMean"},
                                                           {"call", 3},
                                                           {"description", "Receiver A overload"}}}}});
    AnalyzerServer server(profile);
    QProcessEnvironment env;
    env.insert("MARLIX_SCPI_LOG", dir.path() + "/trace.txt");
    const RunOutcome o = RunProgram({"/AUTO", "/EXIT", "/ResourceName", server.resource()}, env);
    expectNetworkFailure(o, server.resource(), "Receiver A overload (error -200 from " +
                                                   server.resource() + " after \"CALCulate1:");
    ASSERT_FALSE(o.resultsPath.isEmpty());
    QFile log(o.resultsPath + "MarlixLog.txt");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("Beginning of "));

    // The I/O trace shows what was sent and answered, up to the error entry.
    QFile trace(dir.path() + "/trace.txt");
    ASSERT_TRUE(trace.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(trace.readAll()).split('\n', Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 4);
    EXPECT_TRUE(lines[2].endsWith(" -> *CLS;:FORMat:DATA ASCii;*ESR?")) << qPrintable(lines[2]);
    EXPECT_TRUE(lines[3].endsWith(" <- 0")) << qPrintable(lines[3]);
    EXPECT_TRUE(lines.filter(QRegularExpression(
                    "^\\d{4}-\\d\\d-\\d\\dT[\\d:.]+ <- -200,\"Receiver A overload\"$")).size() == 1)
        << qPrintable(lines.mid(lines.size() - 5).join('\n'));
}

TEST(ScpiFaults, ReplyTooLong) {
    QTemporaryDir dir;
    // A 70000-character value makes the server's reply longer than the 65536-byte limit the
    // message names.
    const QString profile = writeProfile(dir, QJsonObject{{"abus", QString(70000, '7')}});
    AnalyzerServer server(profile);
    const RunOutcome o = RunProgram({"/AUTO", "/EXIT", "/ResourceName", server.resource()});
    expectNetworkFailure(o, server.resource(),
                         "Reply from " + server.resource() + " to \"DIAG:abus? 1;*ESR?\" is longer than 65536 bytes");
}

TEST(ScpiFaults, InstrumentFormsAreRefusedNamingTheSupportedOne) {
    // Instrument-style resources such as inst0 and hislip0 are refused with status 2. The message
    // must name the socket form that is taken.
    for (const char* resource : {"TCPIP0::vna7::inst0::INSTR", "TCPIP0::vna7::hislip0",
                                 "TCPIP::10.0.0.7::hislip0::INSTR"}) {
        const RunOutcome o = RunProgram({"/AUTO", "/EXIT", "/ResourceName", resource});
        EXPECT_EQ(o.status, 2) << resource;
        EXPECT_TRUE(o.out.contains("TCPIP0::<host>::5025::SOCKET")) << qPrintable(o.out);
    }
}

TEST(ScpiTableOverride, ABadTableStopsTheProgramAtStartUpNamingFileAndKey) {
    QTemporaryDir dir;
    QFile table(dir.path() + "/dialect.json");
    ASSERT_TRUE(table.open(QIODevice::WriteOnly));
    // The key is not a known table key. The run must stop at start-up, before any results folder
    // exists.
    table.write(R"({"Channel.Teleport": "TELE:PORT {hz}"})");
    table.close();
    QProcessEnvironment env;
    env.insert("MARLIX_SCPI_TABLE", table.fileName());
    const RunOutcome o = RunProgram({"/AUTO", "/EXIT"}, env);
    EXPECT_EQ(o.status, 2);
    EXPECT_TRUE(o.out.contains("SCPI table " + table.fileName() + ": key \"Channel.Teleport\""))
        << qPrintable(o.out);
    EXPECT_TRUE(o.resultsPath.isEmpty());  // nothing else ran
}

// A mistyped resource must never check the simulator and report PASS: only
// the simulator's own listed names and the network form are taken.
TEST(ResourceNames, OnlyNetworkFormsAndListedSimulatorNamesAreTaken) {
    QTemporaryDir dir;
    const QString simulatorData = dir.path() + "/simulated";
    ASSERT_TRUE(QDir().mkpath(simulatorData));
    const QString profile = writeProfile(
        dir, QJsonObject{{"resources", QJsonArray{"SIM::BENCH1"}}, {"directoryPath", simulatorData}});
    QProcessEnvironment env;
    env.insert("MARLIX_ANALYZER", profile);
    // Near misses of the network form: the letter O for zero, single colons, a bare host and port,
    // and a GPIB address. None of them may fall through to the simulator.
    for (const char* resource : {"TCPIPO::10.1.2.3::5025::SOCKET", "TCPIP0:10.1.2.3:5025:SOCKET",
                                 "10.1.2.3:5025", "GPIB0::5::INSTR"}) {
        SCOPED_TRACE(resource);
        const RunOutcome o = RunProgram({"/AUTO", "/EXIT", "/ResourceName", resource}, env);
        EXPECT_EQ(o.status, 2) << qPrintable(o.out);
        EXPECT_TRUE(o.out.contains(QString("No analyzer is known by the resource name \"%1\". Marlix "
                                           "takes TCPIP0::<host>::<port>::SOCKET for an analyzer on "
                                           "the network, or a name the simulated analyzer's profile "
                                           "lists under \"resources\" (\"SIM::BENCH1\")")
                                       .arg(resource)))
            << qPrintable(o.out);
        EXPECT_TRUE(o.out.startsWith(QString("Analyzer: \"%1\", which is neither a network resource "
                                             "nor a name the simulated analyzer knows (profile ")
                                         .arg(resource)))
            << qPrintable(o.out);
        EXPECT_FALSE(o.out.contains("Passed"));
        // The simulator's data folder must stay empty after each refused name.
        EXPECT_TRUE(QDir(simulatorData).isEmpty());  // nothing written there
    }

    // A listed simulator name is matched without regard to case, and the reply quotes it as typed.
    const RunOutcome listed = RunProgram({"/AUTO", "/EXIT", "/ResourceName", "sim::bench1"}, env);
    EXPECT_EQ(listed.status, 0) << qPrintable(listed.out);
    EXPECT_TRUE(listed.out.startsWith("Analyzer: the simulated analyzer as \"sim::bench1\", profile " +
                                      profile + "\n"))
        << qPrintable(listed.out.left(300));

    AnalyzerServer server;
    // Lower-case "tcpip::...::socket" with no board number is also taken as the network form.
    const QString lower = QString("tcpip::127.0.0.1::%1::socket").arg(server.port());
    const RunOutcome network = RunProgram({"/AUTO", "/EXIT", "/ResourceName", lower}, env);
    EXPECT_EQ(network.status, 0) << qPrintable(network.out);
    EXPECT_TRUE(network.out.startsWith("Analyzer: " + lower + " over the network")) << qPrintable(network.out);
}

// After a preset an analyzer sweeps continuously and ignores an immediate
// trigger: a table that does not hold the channel first cannot sweep.
TEST(ScpiTableOverride, ASingleSweepWithoutTheHoldIsIgnoredAsByAnalyzers) {
    QTemporaryDir dir;
    QFile builtIn(":/marlix/scpi_table.json");
    ASSERT_TRUE(builtIn.open(QIODevice::ReadOnly));
    QJsonObject table = QJsonDocument::fromJson(builtIn.readAll()).object();
    // Immediate initiation without first holding the channel is what the test title describes as
    // ignored after a preset.
    table.insert("Channel.TriggerSingleSweep", "INITiate1:IMMediate");
    QFile file(dir.path() + "/no-hold.json");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(table).toJson());
    file.close();
    QProcessEnvironment env;
    env.insert("MARLIX_SCPI_TABLE", file.fileName());
    // The server gets the same environment as the program, so both sides use the overriding table.
    // The run must then fail with the server's error -213.
    AnalyzerServer server({}, env);
    const RunOutcome o = RunProgram({"/AUTO", "/EXIT", "/ResourceName", server.resource()}, env);
    expectNetworkFailure(o, server.resource(),
                         "Init ignored (error -213 from " + server.resource() +
                             " after \"INITiate1:IMMediate;*OPC?\")");
}
