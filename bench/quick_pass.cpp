/*
 * Starts marlix-analyzer as a child process on a loopback port, runs the program's automatic pass
 * against it through a Session, and prints timing rows. One Server lives for a whole row and is
 * shared by one normal pass and three /QUICK passes. Every other object (the simulated analyzer,
 * clocks, router, model and session) is built fresh inside each pass. A CountingClock wraps a real
 * clock at scale 1 and totals the waits each pass prescribes, and the rows divide wall time by
 * that total.
 */
#include "quick_pass.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "bench_support.h"
#include "app/program.h"
#include "app/real_clock.h"
#include "app/session.h"
#include "app/window_model.h"
#include "instrument/scpi_backend.h"
#include "sim/simulated_analyzer.h"

namespace marlix::bench {

namespace {

// marlix-analyzer on a loopback port, with its data folder of its own.
class Server {
public:
    // The journal variable is always removed. An empty profile removes MARLIX_ANALYZER, so no
    // value inherited from the parent applies. XDG_DATA_HOME points at `data`, a folder that is
    // deleted together with the Server.
    explicit Server(const QString& profile) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("MARLIX_ANALYZER_JOURNAL");
        if (profile.isEmpty()) {
            env.remove("MARLIX_ANALYZER");
        } else {
            env.insert("MARLIX_ANALYZER", profile);
        }
        env.insert("XDG_DATA_HOME", data.path());
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(MARLIX_ANALYZER_PROGRAM), {"--listen", "127.0.0.1:0"});
        process.waitForReadyRead(10000);
        port = QString::fromUtf8(process.readLine()).trimmed().section(':', -1).toUShort();
    }
    ~Server() {
        process.terminate();
        process.waitForFinished(5000);
    }
    QString resource() const { return QStringLiteral("TCPIP0::127.0.0.1::%1::SOCKET").arg(port); }

    QTemporaryDir data;
    QProcess process;
    quint16 port = 0;
};

struct Pass {
    // The status stays -1 until RunProgram returns. Wall and waits are both in seconds.
    int status = -1;
    double wall = 0, waits = 0;
};

Pass runPass(const Server& server, bool quick) {
    QTemporaryDir dir;
    sim::SimulatedAnalyzer local(sim::SimulatedAnalyzer::parseProfile(
        QJsonDocument(QJsonObject{{"directoryPath", dir.path()}}).toJson(), "benchmark profile"));
    RealClock real(1);
    CountingClock clock(real);
    AnalyzerRouter router(local, ScpiTable::builtIn(), clock);
    WindowModel model;
    model.endInput();
    Session session(router, clock, model);
    QString commandLine = QStringLiteral("/AUTO /ResourceName \"%1\"").arg(server.resource());
    if (quick) commandLine += QStringLiteral(" /QUICK");
    QElapsedTimer wall;
    wall.start();
    Pass p;
    p.status = RunProgram(session, commandLine);
    p.wall = wall.nsecsElapsed() / 1e9;
    // The counting clock reports its total in milliseconds; dividing by 1e3 gives seconds, to
    // match the wall time.
    p.waits = clock.prescribedMs() / 1e3;
    return p;
}

double loadAverage() {
    double load[1] = {0};
    // getloadavg returns how many samples it filled, so 1 means the one-minute average was read.
    // Anything else prints as -1.
    return getloadavg(load, 1) == 1 ? load[0] : -1;
}

bool row(const char* title, const QString& profile) {
    Server server(profile);
    if (server.port == 0) {
        std::printf("%s: marlix-analyzer did not start\n", title);
        return false;
    }
    // The quick pass is short, so one busy moment of a shared machine weighs
    // more in it: the median of three, beside the range.
    constexpr int kQuickRepeats = 3;
    // Reading the load before and after the passes lets a row show the range over the whole row.
    const double load0 = loadAverage();
    const Pass normal = runPass(server, false);
    QList<Pass> quick;
    for (int i = 0; i < kQuickRepeats; ++i) quick << runPass(server, true);
    std::sort(quick.begin(), quick.end(), [](const Pass& a, const Pass& b) { return a.wall < b.wall; });
    // After sorting by wall time, index 3/2 = 1 is the middle of three. For example, walls of 2.1,
    // 2.4 and 3.0 s give 2.4, while first() and last() give the printed range.
    const Pass& median = quick.at(kQuickRepeats / 2);
    bool ok = normal.status == 0;
    for (const Pass& p : quick) ok = ok && p.status == 0;
    std::printf("%s, over loopback SCPI, time scale 1 (%s, load %.2f - %.2f)\n", title,
                ok ? "every exit status 0" : "an exit status was not 0", load0, loadAverage());
    std::printf("  normal: wall time            %8.3f s\n", normal.wall);
    std::printf("  normal: waits                %8.3f s\n", normal.waits);
    std::printf("  normal: wall / waits         %8.4f\n", normal.wall / normal.waits);
    std::printf("  /QUICK: wall time            %8.3f s (median of %d; %.3f - %.3f)\n", median.wall,
                kQuickRepeats, quick.first().wall, quick.last().wall);
    // The floor is the median quick pass's own waits. A wall/floor ratio of 1.05 means 5% spent
    // beyond the waits.
    std::printf("  /QUICK: waits kept (floor)   %8.3f s\n", median.waits);
    std::printf("  /QUICK: wall / floor         %8.4f   (target <= 1.05)\n", median.wall / median.waits);
    std::printf("  /QUICK / normal wall time    %8.4f\n", median.wall / normal.wall);
    std::fflush(stdout);
    return ok;
}

}  // namespace

bool RunQuickRows() {
    bool ok = row("automatic pass, 2 ports (built-in profile)", {});
    // The second row is written before `&& ok`, so it runs even when the first row failed.
    ok = row("automatic pass, 4 ports (healthy-4port-26g)",
             QStringLiteral(MARLIX_SOURCE_DIR "/profiles/healthy-4port-26g.json")) && ok;
    return ok;
}

}  // namespace marlix::bench
