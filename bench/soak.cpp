/*
 * Runs the program as a child process twice in loop mode: once for a few passes and once for many.
 * It compares the peak resident memory of the two runs, taken from wait4's rusage, and the time
 * per pass, taken from timestamps of the child's status lines. runProgram builds a private
 * environment and spawns the child with stdout piped. It reads lines until end of file, then reaps
 * the child. RunSoak requires exactly one pass start per pass before it indexes the timestamps.
 */
#include "soak.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace marlix::bench {

namespace {

struct SoakRun {
    // The status stays -1 when the child was never started or did not exit normally.
    int status = -1;
    long maxRssKiB = 0;
    QList<qint64> passStartsNs;  // when each pass began, from the console's status lines
    double wallSeconds = 0;
};

// Every pass opens with this status line on the console.
constexpr char kPassStart[] = "[Status] Checking System";

SoakRun runProgram(int passes) {
    SoakRun run;
    QTemporaryDir home;
    std::vector<QByteArray> env;
    // Home, XDG, MARLIX and display variables from the parent are dropped. The child then gets a
    // fresh HOME and XDG folders inside `home`, which are deleted when the run ends.
    for (char** e = environ; *e; ++e) {
        const QByteArray kv(*e);
        if (kv.startsWith("HOME=") || kv.startsWith("XDG_") || kv.startsWith("MARLIX_") ||
            kv.startsWith("DISPLAY=") || kv.startsWith("WAYLAND_DISPLAY=") || kv.startsWith("QT_QPA_PLATFORM="))
            continue;
        env.push_back(kv);
    }
    env.push_back("HOME=" + home.path().toLocal8Bit());
    env.push_back("XDG_CONFIG_HOME=" + home.path().toLocal8Bit() + "/config");
    env.push_back("XDG_DATA_HOME=" + home.path().toLocal8Bit() + "/data");
    env.push_back("MARLIX_TIME_SCALE=0");
    env.push_back("MARLIX_ANALYZER=" MARLIX_SOURCE_DIR "/profiles/healthy-4port-26g.json");
    std::vector<char*> envp;
    // envp points into the QByteArrays held by `env`, which stays alive until posix_spawn has been
    // called.
    for (QByteArray& kv : env) envp.push_back(kv.data());
    envp.push_back(nullptr);

    const QByteArray count = QByteArray::number(passes);
    const char* argv[] = {MARLIX_PROGRAM, "--console", "/AUTO1", "/LOOP", count.constData(), nullptr};

    int out[2];
    if (pipe(out) != 0) return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // In the child, stdin and stderr go to /dev/null and stdout goes to the pipe's write end. The
    // read end is closed in the child.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    pid_t pid = 0;
    QElapsedTimer wall;
    // The timer starts before the spawn, so the timestamps and wall time include start-up.
    wall.start();
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, const_cast<char**>(argv), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // Closing the parent's write end here is needed for getline to see end of file once the child
    // exits; otherwise the read loop would block forever.
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        std::fprintf(stderr, "cannot start %s: %s\n", argv[0], std::strerror(spawned));
        return run;
    }

    FILE* lines = fdopen(out[0], "r");
    char* line = nullptr;
    size_t size = 0;
    while (getline(&line, &size, lines) >= 0) {
        if (std::strstr(line, kPassStart)) run.passStartsNs << wall.nsecsElapsed();
    }
    std::free(line);
    std::fclose(lines);

    int status = 0;
    rusage usage{};
    // wait4 blocks until the child exits and fills in its rusage. On Linux, ru_maxrss is in KiB.
    wait4(pid, &status, 0, &usage);
    run.wallSeconds = wall.nsecsElapsed() / 1e9;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.maxRssKiB = usage.ru_maxrss;
    return run;
}

// Mean milliseconds per pass over `n` passes from `first` (each pass runs
// from its start to the next one's).
double msPerPass(const QList<qint64>& starts, qsizetype first, qsizetype n) {
    // For example, with first = 1, n = 2, starts[1] = 100 ms and starts[3] = 310 ms, this gives
    // 210 / 2 = 105 ms per pass.
    return (starts.at(first + n) - starts.at(first)) / 1e6 / n;
}

}  // namespace

bool RunSoak(int shortPasses, int longPasses) {
    const SoakRun brief = runProgram(shortPasses);
    const SoakRun soak = runProgram(longPasses);
    std::printf("soak: loop runs at time scale 0, 4-port profile (exit status %d and %d)\n",
                brief.status, soak.status);
    std::printf("  peak memory, %4d passes      %8.1f MiB\n", shortPasses, brief.maxRssKiB / 1024.0);
    std::printf("  peak memory, %4d passes      %8.1f MiB\n", longPasses, soak.maxRssKiB / 1024.0);
    std::printf("  difference                   %8.2f MiB   (target <= 2)\n",
                (soak.maxRssKiB - brief.maxRssKiB) / 1024.0);
    const qsizetype seen = soak.passStartsNs.size();
    // Without exactly one start per pass, the indexes below could fall outside the list.
    if (seen != longPasses) {
        std::printf("  saw %lld pass starts of %d\n", static_cast<long long>(seen), longPasses);
        return false;
    }
    // The first and last tenth of the run, leaving out the very first pass
    // (start-up's caches) and the last one (it has no next start).
    const qsizetype n = longPasses / 10;
    const double early = msPerPass(soak.passStartsNs, 1, n);
    // With 1000 passes, n = 100. The early window spans starts 1 to 101, and the late window spans
    // starts 899 to 999, the last start.
    const double late = msPerPass(soak.passStartsNs, seen - 1 - n, n);
    std::printf("  time per pass, passes 2-%lld    %8.2f ms\n", static_cast<long long>(n + 1), early);
    std::printf("  time per pass, last %lld        %8.2f ms\n", static_cast<long long>(n), late);
    std::printf("  late / early                 %8.4f   (target within 0.95 .. 1.05)\n", late / early);
    std::printf("  wall time of the long run    %8.1f s\n", soak.wallSeconds);
    // Only the exit statuses decide the result; the memory and timing targets are printed, not
    // checked.
    return brief.status == 0 && soak.status == 0;
}

}  // namespace marlix::bench
