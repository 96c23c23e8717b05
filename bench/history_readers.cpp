// The history readers row: a history of 2,000 and one of 20,000 passes (a
// pass recorded by the program, copied a minute apart), then the program
// itself exporting it, printing its trend table and drawing its trend
// picture. Peak memory should not grow with the number of passes.

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

#include "app/program.h"
#include "app/real_clock.h"
#include "app/session.h"
#include "app/window_model.h"
#include "history_bench.h"
#include "reports/history_cursor.h"
#include "reports/history_store.h"
#include "sim/simulated_analyzer.h"

// The process environment, copied into each child so that it runs with the benchmark's settings
// except those that runProgram strips out.
extern char** environ;

namespace marlix::bench {

namespace {

// Status stays -1 if the program could not be started or did not exit normally; peakMiB is the
// child's ru_maxrss read as KiB and divided by 1024.
struct Run {
    int status = -1;
    double peakMiB = 0;
    double seconds = 0;
};

// The program with these arguments, its output thrown away.
Run runProgram(const QString& folder, const std::vector<QByteArray>& args) {
    // The child gets no MARLIX_ variables and no display or platform setting from this process,
    // only a MARLIX_ANALYZER naming folder/profile.json, so every reader runs against the same
    // profile.
    Run run;
    std::vector<QByteArray> env;
    for (char** e = environ; *e; ++e) {
        const QByteArray kv(*e);
        if (kv.startsWith("MARLIX_") || kv.startsWith("DISPLAY=") || kv.startsWith("WAYLAND_DISPLAY=") ||
            kv.startsWith("QT_QPA_PLATFORM="))
            continue;
        env.push_back(kv);
    }
    env.push_back("MARLIX_ANALYZER=" + (folder + QStringLiteral("/profile.json")).toLocal8Bit());
    std::vector<char*> envp;
    // The pointers in envp and argv point into the QByteArrays in env and owned, so both vectors
    // must stay alive and unchanged until posix_spawn returns.
    for (QByteArray& kv : env) envp.push_back(kv.data());
    envp.push_back(nullptr);
    std::vector<char*> argv{const_cast<char*>(MARLIX_PROGRAM)};
    std::vector<QByteArray> owned = args;
    for (QByteArray& a : owned) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard input, output and error all go to /dev/null, so the readers' output is neither
    // printed nor counted in the timing.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    QElapsedTimer wall;
    wall.start();
    // posix_spawn does no PATH search, so MARLIX_PROGRAM must be a usable path; it returns the
    // error number itself instead of setting errno, which is why strerror takes spawned.
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        std::fprintf(stderr, "cannot start %s: %s\n", argv[0], std::strerror(spawned));
        return run;
    }
    int status = 0;
    rusage usage{};
    // wait4 returns the child's own resource usage, so the peak measured is the reader's and not
    // this benchmark's; seconds covers the whole time from spawn to exit.
    wait4(pid, &status, 0, &usage);
    run.seconds = wall.nsecsElapsed() / 1e9;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.peakMiB = usage.ru_maxrss / 1024.0;
    return run;
}

// One automatic pass of the simulated analyzer, as recorded.
PassRecord recordedPass(const QString& folder) {
    // The pass runs in process at time scale 0, and its results folder is copied out before the
    // Session is destroyed.
    const QJsonObject profile{{"directoryPath", folder}};
    sim::SimulatedAnalyzer analyzer(sim::SimulatedAnalyzer::parseProfile(
        QJsonDocument(profile).toJson(), QStringLiteral("benchmark profile")));
    RealClock clock(0);
    WindowModel model;
    model.endInput();
    QString results;
    {
        Session session(analyzer, clock, model);
        RunProgram(session, QStringLiteral("/AUTO"));
        results = session.ResultsPath;
    }
    QString error;
    const auto store = HistoryStore::openLocal(results + QLatin1String(kHistoryFileName), &error);
    PassRecord pass;
    if (!store) return pass;
    // The cursor reads the first pass it yields; if the store does not open, the returned record
    // has no measurements, and the caller treats that as failure.
    PassCursor cursor(*store, {});
    cursor.next(&pass);
    return pass;
}

// `count` copies of `pass`, a minute apart and ending now, one loop run.
bool fill(const QString& file, const PassRecord& pass, int count) {
    QString error;
    const auto store = HistoryStore::openLocal(file, &error);
    if (!store) return false;
    const QDateTime last = QDateTime::currentDateTimeUtc();
    for (int i = 0; i < count; ++i) {
        // Passes are written in batches of 500 per transaction: with count 1200, transactions
        // begin at 0, 500 and 1000 and commit at 499, 999 and 1199, the last one through the i ==
        // count - 1 case.
        if (i % 500 == 0 && !store->transaction()) return false;
        PassRecord p = pass;
        p.id = QStringLiteral("bench-%1").arg(i);
        // Pass i starts count - i minutes before now, so with count 2000 the first pass is 2000
        // minutes old and the last is one minute old.
        p.started = last.addSecs(-60LL * (count - i));
        p.ended = p.started.addSecs(50);
        p.loopNumber = i + 1;
        if (!store->putPass(p, false)) return false;
        for (qsizetype m = 0; m < pass.measurements.size(); ++m) {
            MeasurementRecord r = pass.measurements[m];
            // A little drift, so the ranking has something to fit.
            if (r.measured.value) *r.measured.value += 1e-6 * i;
            r.recorded = p.started;
            if (!store->putMeasurement(p.id, int(m + 1), r)) return false;
        }
        if ((i % 500 == 499 || i == count - 1) && !store->commit()) return false;
    }
    return true;
}

}  // namespace

bool RunHistoryReadersRow() {
    QTemporaryDir seed;
    const PassRecord pass = recordedPass(seed.path());
    if (pass.measurements.isEmpty()) {
        std::printf("history readers: the pass recorded nothing\n");
        return false;
    }
    std::printf("history readers: the program on a history of N passes (%lld measurements each)\n",
                static_cast<long long>(pass.measurements.size()));
    struct Reader {
        const char* what;
        std::vector<QByteArray> args;
    };
    const std::vector<Reader> readers = {
        {"--export-history", {"--export-history"}},
        {"--trend", {"--trend"}},
        {"--trend --out x.png", {"--trend", "--out", "PICTURE"}},
    };
    const int sizes[] = {2000, 20000};
    std::vector<std::vector<Run>> runs(readers.size());
    bool ok = true;
    for (int size : sizes) {
        // Each size gets its own directory, profile and history. The history file sits in
        // Service/Results/<model>_<serial> below the directory that the profile's directoryPath
        // names.
        QTemporaryDir dir;
        const QString folder = dir.path() + QStringLiteral("/Service/Results/") + pass.model +
                               QLatin1Char('_') + pass.serial;
        QDir().mkpath(folder);
        QFile profile(dir.path() + QStringLiteral("/profile.json"));
        if (!profile.open(QIODevice::WriteOnly)) return false;
        profile.write(QJsonDocument(QJsonObject{{"directoryPath", dir.path()}}).toJson());
        profile.close();
        QElapsedTimer filling;
        filling.start();
        if (!fill(folder + QLatin1Char('/') + QLatin1String(kHistoryFileName), pass, size)) {
            std::printf("  cannot fill a history of %d passes\n", size);
            return false;
        }
        std::printf("  %6d passes written in %.1f s\n", size, filling.nsecsElapsed() / 1e9);
        for (std::size_t r = 0; r < readers.size(); ++r) {
            std::vector<QByteArray> args = readers[r].args;
            for (QByteArray& a : args)
                if (a == "PICTURE") a = (dir.path() + QStringLiteral("/trend.png")).toLocal8Bit();
            runs[r].push_back(runProgram(dir.path(), args));
            ok = ok && runs[r].back().status == 0;
        }
    }
    std::printf("  %-22s %14s %14s %10s %10s\n", "", "peak, 2,000", "peak, 20,000", "growth", "time 20,000");
    for (std::size_t r = 0; r < readers.size(); ++r) {
        // Index 0 is the 2,000-pass run and index 1 the 20,000-pass run, following the order of
        // sizes; a failed fill returns early, so both runs exist here.
        const Run& small = runs[r][0];
        const Run& large = runs[r][1];
        // The 10 MB limit is decimal, about 9.54 MiB once converted to the MiB that growth is
        // measured in.
        const double growth = large.peakMiB - small.peakMiB;
        std::printf("  %-22s %10.1f MiB %10.1f MiB %6.1f MiB %9.2f s%s\n", readers[r].what, small.peakMiB,
                    large.peakMiB, growth, large.seconds,
                    small.status || large.status ? "   (a run failed)" : "");
        // Target: within 10 MB of each other.
        ok = ok && growth <= 10.0 * 1000 * 1000 / (1024 * 1024);
    }
    std::printf("  (target: peak memory at 20,000 passes within 10 MB of that at 2,000)\n");
    return ok;
}

}  // namespace marlix::bench
