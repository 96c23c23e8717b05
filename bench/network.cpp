/*
 * Measures the program's automatic pass against a separately started marlix-analyzer process over
 * loopback SCPI. Server launches that process on an OS-chosen port and reads its port, resident
 * memory and processor time from /proc; runPass routes one pass through an AnalyzerRouter, either
 * to the in-process simulated analyzer or, with a resource name, to the server. RunNetworkRows
 * keeps one Server alive throughout and uses it in three phases: seven local and remote pairs at
 * time scale 0 compared by median, then 200 more remote passes while sampling the server's memory,
 * and finally one remote pass at time scale 1 that also charges the server's processor time.
 */
#include "network.h"

#include "bench_support.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>

#include "app/program.h"
#include "app/real_clock.h"
#include "app/session.h"
#include "app/window_model.h"
#include "instrument/scpi_backend.h"
#include "sim/simulated_analyzer.h"

namespace marlix::bench {

namespace {


class Server {
  public:
    // The analyzer variables are removed so that the server does not receive this benchmark's own
    // analyzer settings.
    Server() {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("MARLIX_ANALYZER");
        env.remove("MARLIX_ANALYZER_JOURNAL");
        process.setProcessEnvironment(env);
        // Port 0 lets the OS choose a port. The first line of output is expected to end in
        // ":port", so a line ending in ":40123" gives 40123; with no line within 10 s, port stays
        // 0, and RunNetworkRows reports that the server did not start.
        process.start(QStringLiteral(MARLIX_ANALYZER_PROGRAM), {"--listen", "127.0.0.1:0"});
        process.waitForReadyRead(10000);
        const QString first = QString::fromUtf8(process.readLine()).trimmed();
        port = first.section(':', -1).toUShort();
    }
    // terminate asks the process to stop, and the destructor then waits up to 5 s for it to
    // finish.
    ~Server() {
        process.terminate();
        process.waitForFinished(5000);
    }
    QString resource() const { return QStringLiteral("TCPIP0::127.0.0.1::%1::SOCKET").arg(port); }
    // From /proc: resident memory now and at its peak, processor seconds.
    double kib(const char* field) const {
        QFile f(QStringLiteral("/proc/%1/status").arg(process.processId()));
        if (!f.open(QIODevice::ReadOnly)) return 0;
        for (const QByteArray& line : f.readAll().split('\n'))
            if (line.startsWith(field)) return line.mid(qstrlen(field)).trimmed().split(' ').first().toDouble();
        return 0;
    }
    double cpu() const {
        QFile f(QStringLiteral("/proc/%1/stat").arg(process.processId()));
        if (!f.open(QIODevice::ReadOnly)) return 0;
        // The split comes after the last ')' because the command name may contain spaces or
        // parentheses; counting from the state field as 0, entries 11 and 12 are user and system
        // ticks, which are divided by ticks per second.
        const QList<QByteArray> parts = f.readAll().split(')').last().trimmed().split(' ');
        return (parts.value(11).toDouble() + parts.value(12).toDouble()) / sysconf(_SC_CLK_TCK);
    }
    QProcess process;
    quint16 port = 0;
};

struct Pass {
    int status = -1;
    double wall = 0, cpu = 0, prescribed = 0;
    quint64 roundTrips = 0;
};

// One automatic pass, in process (resource empty) or over the network.
Pass runPass(double scale, const QString& resource) {
    QTemporaryDir dir;
    // XDG_DATA_HOME points into this pass's temporary directory, so each pass starts from an empty
    // data folder.
    qputenv("XDG_DATA_HOME", dir.path().toLocal8Bit());
    sim::SimulatedAnalyzer local(sim::SimulatedAnalyzer::parseProfile(
        QJsonDocument(QJsonObject{{"directoryPath", dir.path()}}).toJson(), "benchmark profile"));
    RealClock real(scale);
    CountingClock clock(real);
    AnalyzerRouter router(local, ScpiTable::builtIn(), clock);
    WindowModel model;
    model.endInput();
    Session session(router, clock, model);
    // The resource is quoted on the command line.
    const QString commandLine =
        resource.isEmpty() ? QStringLiteral("/AUTO")
                           : QStringLiteral("/AUTO /ResourceName \"%1\"").arg(resource);
    const double cpu0 = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    Pass p;
    p.status = RunProgram(session, commandLine);
    p.wall = wall.nsecsElapsed() / 1e9;
    p.cpu = cpuSeconds() - cpu0;
    p.prescribed = clock.prescribedMs() / 1e3;
    p.roundTrips = router.roundTrips();
    return p;
}

// An empty list yields 0 here instead of indexing.
double median(QList<double> v) {
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v[v.size() / 2];
}

}  // namespace

bool RunNetworkRows() {
    Server server;
    if (server.port == 0) {
        std::printf("network rows: marlix-analyzer did not start\n");
        return false;
    }
    bool ok = true;
    constexpr int kRepeats = 7;
    QList<double> local, remote;
    quint64 trips = 0;
    for (int i = 0; i < kRepeats; ++i) {
        const Pass a = runPass(0, {});
        const Pass b = runPass(0, server.resource());
        ok = ok && a.status == 0 && b.status == 0;
        local << a.wall;
        remote << b.wall;
        // Only the last remote pass's round-trip count is kept.
        trips = b.roundTrips;
    }
    std::printf("automatic pass at time scale 0, median of %d\n", kRepeats);
    std::printf("  in process                   %8.3f s\n", median(local));
    std::printf("  over loopback SCPI           %8.3f s\n", median(remote));
    std::printf("  loopback / in process        %8.2f   (target <= 3)\n", median(remote) / median(local));
    std::printf("  round trips per pass         %8llu\n", static_cast<unsigned long long>(trips));
    std::fflush(stdout);

    // The server over many passes: what it holds must not grow with them.
    const double rssBefore = server.kib("VmRSS:");
    for (int i = 0; i < 20; ++i) ok = runPass(0, server.resource()).status == 0 && ok;
    const double rss20 = server.kib("VmRSS:");
    for (int i = 0; i < 180; ++i) ok = runPass(0, server.resource()).status == 0 && ok;
    const double rss200 = server.kib("VmRSS:");
    std::printf("marlix-analyzer serving passes at time scale 0 (resident memory)\n");
    std::printf("  after %3d passes              %8.1f MiB\n", kRepeats, rssBefore / 1024);
    std::printf("  after %3d passes              %8.1f MiB\n", kRepeats + 20, rss20 / 1024);
    std::printf("  after %3d passes              %8.1f MiB (peak %.1f MiB)\n", kRepeats + 200,
                rss200 / 1024, server.kib("VmHWM:") / 1024);
    std::fflush(stdout);

    // The server's processor seconds used during this single pass are divided by the pass's wall
    // time.
    const double serverCpu0 = server.cpu();
    const Pass timed = runPass(1, server.resource());
    ok = ok && timed.status == 0;
    std::printf("automatic pass over loopback SCPI, time scale 1 (exit status %d)\n", timed.status);
    std::printf("  wall time                    %8.3f s\n", timed.wall);
    std::printf("  prescribed waits             %8.3f s\n", timed.prescribed);
    std::printf("  wall / prescribed            %8.4f   (target <= 1.01)\n", timed.wall / timed.prescribed);
    std::printf("  processor / wall (program)   %8.4f   (target <= 0.01)\n", timed.cpu / timed.wall);
    std::printf("  processor / wall (server)    %8.4f\n", (server.cpu() - serverCpu0) / timed.wall);
    return ok;
}

}  // namespace marlix::bench
