/*
 * Starts marlix-analyzer with its profile, journal and table variables removed, then measures it
 * from outside. First it times a PyVISA script's round trips; then it reads the server's resident
 * memory from /proc while clients try to make it grow. The clients in `clients` stay connected
 * from step to step, so each memory reading includes every load applied so far. The refused
 * connection and the half-line client depend on the sixteen connections opened before them. The
 * result is false when the script fails, when the server is no longer running, or when its peak
 * VmHWM reaches 64 MiB.
 */
#include "server.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpSocket>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <list>
#include <memory>

namespace marlix::bench {

namespace {

class Served {
  public:
    Served() {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("MARLIX_ANALYZER");
        env.remove("MARLIX_ANALYZER_JOURNAL");
        env.remove("MARLIX_SCPI_TABLE");
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(MARLIX_ANALYZER_PROGRAM), {"--listen", "127.0.0.1:0"});
        process.waitForReadyRead(10000);
        port = QString::fromUtf8(process.readLine()).trimmed().section(':', -1).toUShort();
    }
    ~Served() {
        process.terminate();
        process.waitForFinished(5000);
    }
    double mib(const char* field) const {
        // A line such as "VmRSS:    12345 kB" yields 12345 / 1024 ≈ 12.1 MiB. A file that cannot
        // be opened, or a missing field, gives 0.
        QFile f(QStringLiteral("/proc/%1/status").arg(process.processId()));
        if (!f.open(QIODevice::ReadOnly)) return 0;
        for (const QByteArray& line : f.readAll().split('\n'))
            if (line.startsWith(field))
                return line.mid(qstrlen(field)).trimmed().split(' ').first().toDouble() / 1024;
        return 0;
    }
    QProcess process;
    quint16 port = 0;
};

std::unique_ptr<QTcpSocket> connectTo(quint16 port) {
    auto s = std::make_unique<QTcpSocket>();
    s->setReadBufferSize(4096);  // a hostile client takes nothing either
    s->connectToHost(QStringLiteral("127.0.0.1"), port);
    // The socket is returned whether or not it connected within the 5 s.
    s->waitForConnected(5000);
    return s;
}

// Writes `chunk` again and again without reading, until `most` bytes are
// sent, nothing has moved for a second, or `ms` have passed. Bytes sent.
qint64 flood(QTcpSocket& s, const QByteArray& chunk, qint64 most, qint64 ms) {
    qint64 sent = 0;
    QElapsedTimer total, stalled;
    total.start();
    stalled.start();
    // A write is added only while less than 1 MiB is queued, so the client's own buffer stays
    // bounded. `stalled` restarts whenever bytes move, so the loop ends one second after the
    // server stops reading. `sent` counts bytes handed to the socket, which can exceed what the
    // server received by whatever is still queued.
    while (sent < most && stalled.elapsed() < 1000 && total.elapsed() < ms) {
        if (s.bytesToWrite() < 1024 * 1024) {
            s.write(chunk);
            sent += chunk.size();
        }
        if (s.waitForBytesWritten(50)) stalled.restart();
    }
    return sent;
}

void row(const char* what, double value, const char* unit) {
    std::printf("  %-60s %7.1f %s\n", what, value, unit);
    std::fflush(stdout);
}

bool roundTripRow(quint16 port) {
    std::printf("PyVISA write then query (/usr/bin/python3, pyvisa-py), 200 each run\n");
    bool ok = true;
    for (int run = 0; run < 3; ++run) {
        QProcess script;
        script.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral(MARLIX_SOURCE_DIR "/bench/pyvisa_round_trip.py"),
                      QString::number(port), QStringLiteral("200")});
        script.waitForFinished(120000);
        // The script must exit with 0 and print exactly two space-separated numbers: the median
        // and the slowest time in ms. The first bad run stops the loop.
        const QList<QByteArray> f = script.readAllStandardOutput().trimmed().split(' ');
        if (script.exitCode() != 0 || f.size() != 2) {
            std::printf("  the script did not run: %s\n", script.readAllStandardError().constData());
            ok = false;
            break;
        }
        std::printf("  run %d: median %8.3f ms, slowest %8.3f ms\n", run + 1, f[0].toDouble(),
                    f[1].toDouble());
    }
    std::fflush(stdout);
    return ok;
}

}  // namespace

bool RunServerRows() {
    Served server;
    if (server.port == 0) {
        std::printf("server rows: marlix-analyzer did not start\n");
        return false;
    }
    bool ok = roundTripRow(server.port);

    std::printf("marlix-analyzer resident memory under hostile clients (bound 64 MiB)\n");
    row("at the start", server.mib("VmRSS:"), "MiB");
    {
        // Distinct numbered headers and definitions again and again.
        auto c = connectTo(server.port);
        QByteArray lines;
        // 20,000 rounds of 5 lines give the 100,000 lines. `%1` makes every header and definition
        // distinct.
        for (int n = 1; n <= 20000; ++n)
            lines += QStringLiteral("CALC1:MEAS1:MARK%1:FUNC:EXEC MAX\nSOUR1:POW%1:LEV -3\n"
                                    "CALC1:MEAS:DEF 'A',1,1\nCALC%1:MEAS:DEF 'A',1,1\n"
                                    "SENS1:SWE:GRO:COUN %1\n")
                         .arg(n)
                         .toLatin1();
        // This lifts the 4096-byte read cap set in connectTo, so the *OPC? reply can be taken.
        c->setReadBufferSize(0);
        c->write(lines + "*OPC?\n");
        QElapsedTimer t;
        t.start();
        while (!c->canReadLine() && t.elapsed() < 60000) c->waitForReadyRead(1000);
        row("after 100,000 lines of numbered headers", server.mib("VmRSS:"), "MiB");
    }
    std::list<std::unique_ptr<QTcpSocket>> clients;
    clients.push_back(connectTo(server.port));
    // "*IDN?\n" is 6 bytes, so 10,923 copies make a chunk of 65,538 bytes. The flood stops at 300
    // MiB or after 15 s.
    const qint64 sent = flood(*clients.back(), QByteArray("*IDN?\n").repeated(10923),
                              300LL * 1024 * 1024, 15000);
    std::printf("  a client that never reads: %.1f MiB of *IDN? taken before the server stopped "
                "reading it\n", sent / 1048576.0);
    row("after it", server.mib("VmRSS:"), "MiB");
    // Full traces asked for by fifteen more clients that take none of them.
    clients.push_back(connectTo(server.port));
    clients.back()->write("SENS1:SWE:POIN 100001;:INIT1:CONT OFF;:INIT1:IMM;*OPC?\n");
    // This sets 100,001 points, runs one sweep and waits for *OPC?, so the traces exist before the
    // queries that ask for them.
    clients.back()->waitForReadyRead(10000);
    for (int i = 0; i < 14; ++i) clients.push_back(connectTo(server.port));
    for (auto& c : clients)
        if (c != clients.front()) flood(*c, QByteArray("CALC1:MEAS1:DATA:FDATA?\n").repeated(100), 1 << 20, 3000);
    QThread::msleep(1500);  // the server formats what it can before it stops reading them
    row("16 clients, 15 of them leaving 100,001-point traces unread", server.mib("VmRSS:"), "MiB");
    // The seventeenth is turned away; a half line holds nothing.
    auto extra = connectTo(server.port);
    extra->waitForReadyRead(3000);
    // Dropping the last of the sixteen frees a slot for the half-line client.
    clients.pop_back();
    auto half = connectTo(server.port);
    half->write(QByteArray(60000, 'X'));
    half->waitForBytesWritten(3000);
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 500) half->waitForReadyRead(100);
    row("and a client holding 60,000 bytes of a half line", server.mib("VmRSS:"), "MiB");
    row("peak (VmHWM)", server.mib("VmHWM:"), "MiB");
    ok = ok && server.process.state() == QProcess::Running && server.mib("VmHWM:") < 64;
    return ok;
}

}  // namespace marlix::bench
