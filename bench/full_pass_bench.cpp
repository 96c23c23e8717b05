// Runs a whole automatic pass against the built-in simulated analyzer and
// prints how closely the real waits follow the prescribed ones, how much
// processor the waiting costs, the peak memory, and the pass without waits;
// then the soak row: loop runs of 10 and 1,000 passes of the program itself.
//
//   build/marlix_bench            every row (about four minutes)
//   build/marlix_bench pass       the pass rows only (about half a minute)
//   build/marlix_bench quick      /QUICK against the whole pass over the network, 2 and 4
//                                 ports (about two minutes)
//   build/marlix_bench soak       the soak row only
//   build/marlix_bench readers    the history readers row only
//   build/marlix_bench network    the network rows only (about half a minute)
//   build/marlix_bench history    what recording the history adds to a pass
//   build/marlix_bench server     marlix-analyzer: a PyVISA script's round trip, and
//                                 its memory under hostile clients (about a minute)

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <cstdio>
#include <sys/resource.h>

#include "app/program.h"
#include "app/real_clock.h"
#include "app/session.h"
#include "app/window_model.h"
#include "sim/simulated_analyzer.h"
#include "quick_pass.h"
#include "network.h"
#include "fleet_bench.h"
#include "history_bench.h"
#include "bench_support.h"
#include "server.h"
#include "soak.h"

namespace {

using marlix::bench::CountingClock;
using marlix::bench::cpuSeconds;


struct Result {
    int status;
    double wallSeconds, cpuSeconds, prescribedSeconds;
};

Result runPass(double scale) {
    QTemporaryDir dir;
    QJsonObject profile{{"directoryPath", dir.path()}};
    marlix::sim::SimulatedAnalyzer analyzer(marlix::sim::SimulatedAnalyzer::parseProfile(
        QJsonDocument(profile).toJson(), QStringLiteral("benchmark profile")));
    marlix::RealClock real(scale);
    CountingClock clock(real);
    marlix::WindowModel model;
    model.endInput();
    marlix::Session session(analyzer, clock, model);
    const double cpu0 = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    const int status = marlix::RunProgram(session, QStringLiteral("/AUTO"));
    return {status, wall.nsecsElapsed() / 1e9, cpuSeconds() - cpu0, clock.prescribedMs() / 1e3};
}

}  // namespace

bool runPassRows() {
    const Result fast = runPass(0);
    const Result real = runPass(1);
    rusage u{};
    getrusage(RUSAGE_SELF, &u);

    std::printf("automatic pass, built-in profile, time scale 1 (exit status %d)\n", real.status);
    std::printf("  wall time                    %8.3f s\n", real.wallSeconds);
    std::printf("  prescribed waits             %8.3f s\n", real.prescribedSeconds);
    std::printf("  wall / prescribed            %8.4f   (target <= 1.01)\n",
                real.wallSeconds / real.prescribedSeconds);
    std::printf("  processor / wall             %8.4f   (target <= 0.01)\n",
                real.cpuSeconds / real.wallSeconds);
    std::printf("  peak memory (max RSS)        %8.1f MiB\n", u.ru_maxrss / 1024.0);
    std::printf("automatic pass at time scale 0 (exit status %d)\n", fast.status);
    std::printf("  wall time                    %8.3f s\n", fast.wallSeconds);
    return real.status == 0 && fast.status == 0;
}

int main(int argc, char* argv[]) {
    // The status settings of benchmark runs stay out of the user's own.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("MarlixBenchmark"));
    QCoreApplication::setApplicationName(QStringLiteral("MarlixBenchmark"));

    const QStringList rows = app.arguments().mid(1);
    bool ok = true;
    if (rows.isEmpty() || rows.contains(QStringLiteral("pass"))) ok = runPassRows() && ok;
    if (rows.isEmpty() || rows.contains(QStringLiteral("quick"))) {
        std::fflush(stdout);
        ok = marlix::bench::RunQuickRows() && ok;
    }
    if (rows.isEmpty() || rows.contains(QStringLiteral("network"))) {
        std::fflush(stdout);
        ok = marlix::bench::RunNetworkRows() && ok;
    }
    if (rows.isEmpty() || rows.contains(QStringLiteral("history"))) {
        std::fflush(stdout);
        ok = marlix::bench::RunHistoryRow() && ok;
    }
    if (rows.isEmpty() || rows.contains(QStringLiteral("server"))) {
        std::fflush(stdout);
        ok = marlix::bench::RunServerRows() && ok;
    }
    if (rows.isEmpty() || rows.contains(QStringLiteral("readers"))) {
        std::fflush(stdout);
        ok = marlix::bench::RunHistoryReadersRow() && ok;
    }
    if (rows.isEmpty() || rows.contains(QStringLiteral("fleet"))) {
        std::fflush(stdout);
        ok = marlix::bench::RunFleetRow() && ok;
    }
    if (rows.isEmpty() || rows.contains(QStringLiteral("soak"))) {
        std::fflush(stdout);
        ok = marlix::bench::RunSoak(10, 1000) && ok;
    }
    return ok ? 0 : 1;
}
