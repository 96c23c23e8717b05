// The built program's console as a person and a script meet it: commands
// from a terminal and from a pipe, what it says about the run's progress and
// its command line.

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Each test gets its own temporary folder holding the profile and an empty data folder.
// environment() points the program at both, so no run reads or writes outside that folder.
class ConsoleProgram : public ::testing::Test {
protected:
    // Runs before each test and writes the default profile. A test that wants other analyzer
    // behaviour calls writeProfile again, which replaces this file before its next run.
    void SetUp() override {
        QDir().mkpath(dir.path() + "/data");
        writeProfile({});
    }

    // Every profile holds directoryPath (the data folder) and noise 0. A non-empty body is
    // appended after a comma, so it must be JSON members without braces. For example, body
    // "hwerr": [0, 2] gives {"directoryPath": ".../data", "noise": 0, "hwerr": [0, 2]}.
    void writeProfile(const QByteArray& body) {
        QFile profile(dir.path() + "/profile.json");
        // ASSERT_TRUE in a void helper returns only from the helper, so the calling test still
        // runs and then fails.
        ASSERT_TRUE(profile.open(QIODevice::WriteOnly));
        profile.write("{\"directoryPath\": \"" + dir.path().toUtf8() + "/data\", \"noise\": 0" +
                      (body.isEmpty() ? QByteArray() : ", " + body) + "}");
    }

    // Starts from the whole system environment and overrides four variables. The program then uses
    // this test's profile and keeps its settings under the temporary folder. A time scale of 0
    // removes the program's waits.
    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("MARLIX_ANALYZER", dir.path() + "/profile.json");
        env.insert("MARLIX_TIME_SCALE", "0");
        env.insert("XDG_CONFIG_HOME", dir.path() + "/config");
        env.insert("HOME", dir.path());
        return env;
    }

    // status holds the exit code only for a normal exit. It stays -1 after a crash or a killed
    // time-out.
    struct Outcome {
        int status = -1;
        QString out, err;
    };

    // Commands from a pipe.
    Outcome run(const QStringList& args, const QByteArray& input) {
        QProcess p;
        p.setProcessEnvironment(environment());
        // MARLIX_PROGRAM is a path string fixed at build time. Every run here is the console front
        // end, with the test's switches after --console.
        p.start(QStringLiteral(MARLIX_PROGRAM), QStringList{"--console"} + args);
        p.write(input);
        // Closing the channel after all input gives the program end of input after the last
        // command. Several tests count on that ending the run.
        p.closeWriteChannel();
        Outcome o;
        // The limit is 120 s. On time-out the process is killed and reaped, so the output read
        // below is still what it printed up to then.
        if (!p.waitForFinished(120000)) {
            p.kill();
            p.waitForFinished();
            ADD_FAILURE() << "the program did not end";
        } else {
            o.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        }
        o.out = QString::fromLocal8Bit(p.readAllStandardOutput());
        o.err = QString::fromLocal8Bit(p.readAllStandardError());
        return o;
    }

    QTemporaryDir dir;
};

// The program on a pseudo-terminal, as a person at a shell runs it.
class Terminal {
public:
    // The environment is turned into byte arrays before forkpty. The child then only takes
    // pointers into memory that already exists. forkpty stores the master descriptor in master_
    // and makes the child's standard streams the terminal's other side.
    explicit Terminal(const QProcessEnvironment& env) {
        std::vector<QByteArray> vars;
        for (const QString& v : env.toStringList()) vars.push_back(v.toLocal8Bit());
        pid_ = forkpty(&master_, nullptr, nullptr, nullptr);
        // forkpty returns 0 in the child. If it fails, pid_ stays negative and started() reports
        // false.
        if (pid_ == 0) {
            std::vector<char*> envp;
            for (QByteArray& v : vars) envp.push_back(v.data());
            envp.push_back(nullptr);
            // Writable arrays, because execve takes char* rather than const char*.
            char program[] = MARLIX_PROGRAM;
            char console[] = "--console";
            char* argv[] = {program, console, nullptr};
            execve(program, argv, envp.data());
            // Reached only when execve fails. _exit leaves the copied test process without running
            // its exit handlers or destructors.
            _exit(127);
        }
    }
    // Kills the program only if waitForExit never reaped it (status_ still negative). waitpid then
    // collects it so no zombie outlives the test.
    ~Terminal() {
        if (pid_ > 0 && status_ < 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0) close(master_);
    }
    bool started() const { return pid_ > 0; }

    // Writes the bytes to the master side, so the program reads them as keystrokes at its
    // terminal. On a short write the ASSERT ends only this helper, and the test goes on.
    void type(const QByteArray& line) { ASSERT_EQ(write(master_, line.constData(), line.size()), line.size()); }

    // Reads until `text` has been shown or the program ended; false on time-out.
    bool waitFor(const QString& text, int ms = 60000) {
        // ms bounds the whole wait, not each read, because left is worked out again on every turn.
        // Text already in shown returns true at once. readSome returns false when the terminal
        // closes, so a program that ended makes waitFor fail at once rather than after ms.
        QElapsedTimer timer;
        timer.start();
        while (!shown.contains(text)) {
            const qint64 left = ms - timer.elapsed();
            if (left <= 0 || !readSome(int(left))) return false;
        }
        return true;
    }

    // The exit status once the program ends within `ms`, else -1.
    int waitForExit(int ms = 60000) {
        QElapsedTimer timer;
        timer.start();
        // Checks for an exit without blocking, then reads for up to 100 ms. Draining the terminal
        // this way keeps shown current and keeps the program from stalling on a full terminal
        // buffer.
        while (timer.elapsed() < ms) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                // An end by signal is reported as 128. Setting status_ also stops the destructor
                // from killing a process that is already reaped.
                status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
                return status_;
            }
            readSome(100);
        }
        return -1;
    }

    // Everything read from the terminal so far, in order. It is never cleared, so waitFor also
    // matches text shown before the call.
    QString shown;

private:
    bool readSome(int ms) {
        pollfd p{master_, POLLIN, 0};
        // A poll time-out or error counts as "nothing yet". The callers' loops then go on until
        // their own time runs out.
        if (poll(&p, 1, ms) <= 0) return true;
        char buffer[4096];
        const ssize_t n = read(master_, buffer, sizeof buffer);
        // Once the program has closed the terminal, read on the master returns 0 or -1, and
        // readSome reports the end.
        if (n <= 0) return false;  // the program closed the terminal
        shown += QString::fromLocal8Bit(buffer, int(n));
        return true;
    }

    int master_ = -1;
    pid_t pid_ = -1;
    int status_ = -1;
};

}  // namespace

TEST_F(ConsoleProgram, AtATerminalACommandThatCannotBeDoneNowIsRefusedAndTheNextRead) {
    Terminal t(environment());
    ASSERT_TRUE(t.started());
    // Types nothing until the first prompt is on screen, so every command reaches a program that
    // is already waiting for a person.
    ASSERT_TRUE(t.waitFor("Select 'Begin' when ready.")) << qPrintable(t.shown);
    t.type("continue\n");
    // At a terminal the refused continue answers at once. The exit typed next is still read, and
    // nothing is ever reported as held.
    EXPECT_TRUE(t.waitFor("continue: nothing waits for Continue", 20000)) << qPrintable(t.shown);
    t.type("exit\n");
    EXPECT_EQ(t.waitForExit(20000), 0) << qPrintable(t.shown);
    EXPECT_FALSE(t.shown.contains("held"));
}

TEST_F(ConsoleProgram, FromAPipeCommandsAreHeldInOrderAndEachHeldOneSaysWhatItWaitsFor) {
    // The continue has nothing to wait for, so it is held and blocks loops 2 and exit behind it.
    // Only the held line reaches standard error. End of input still ends the run with status 0.
    const Outcome o = run({}, "continue\nloops 2\nexit\n");
    EXPECT_EQ(o.status, 0);
    // Held first, the continue keeps everything behind it until the input ends.
    EXPECT_EQ(o.err, "continue: held, waits for Continue\n");

    // The order is reversed here: loops 2 is refused while looping is off, then begin and continue
    // carry the pass through to its verdict.
    const Outcome script = run({}, "loops 2\nbegin\ncontinue\n");
    EXPECT_EQ(script.status, 0) << qPrintable(script.err);
    EXPECT_TRUE(script.err.startsWith(
        "loops 2: # of Loops is disabled while looping is off (looping on first)\n"))
        << qPrintable(script.err);
    EXPECT_TRUE(script.out.contains("[Status] Marlix Passed\n"));
}

TEST_F(ConsoleProgram, SaysHowFarThePassIsAndShowsTheGridAtEveryVerdict) {
    const Outcome o = run({"/AUTO", "/LOOP", "2"}, {});
    EXPECT_EQ(o.status, 0) << qPrintable(o.err);
    // Keeps only the [Status] and [Progress] lines, in the order the program printed them.
    QStringList progress;
    for (const QString& line : o.out.split('\n'))
        if (line.startsWith("[Status] ") || line.startsWith("[Progress] ")) progress << line;
    // Every test says where the pass is, as the pending cell and the status do.
    const QStringList pass = {
        "[Status] Checking System",
        "[Progress] System (test 1 of 12, pass %1 of 2)",
        "[Progress] Phase Lock (test 2 of 12, pass %1 of 2)",
        "[Progress] Receiver Cal (test 3 of 12, pass %1 of 2)",
        "[Status] Checking Port 1",
        "[Progress] Receivers, port 1 of 2 (test 4 of 12, pass %1 of 2)",
        "[Progress] Src Attenuator (Ref=15dB), port 1 of 2 (test 5 of 12, pass %1 of 2)",
        "[Progress] Noise Floor, port 1 of 2 (test 6 of 12, pass %1 of 2)",
        "[Progress] Trace Noise, port 1 of 2 (test 7 of 12, pass %1 of 2)",
        "[Progress] Swp Stability, port 1 of 2 (test 8 of 12, pass %1 of 2)",
        "[Status] Checking Port 2",
        "[Progress] Receivers, port 2 of 2 (test 9 of 12, pass %1 of 2)",
        "[Progress] Src Attenuator (Ref=15dB), port 2 of 2 (test 10 of 12, pass %1 of 2)",
        "[Progress] Noise Floor, port 2 of 2 (test 11 of 12, pass %1 of 2)",
        "[Progress] Trace Noise, port 2 of 2 (test 12 of 12, pass %1 of 2)",
        "[Status] Marlix Passed"};
    // The pass lines are joined, %1 is filled with 1 and then with 2, and they are split again.
    // The result is both passes' lines in order. Port 2 has four tests, so its Swp Stability never
    // appears.
    EXPECT_EQ(progress, pass.join('\n').arg(1).split('\n') + pass.join('\n').arg(2).split('\n'));
    const QString grid =
        "[Status] Marlix Passed\n[Result] System: Pass\n[Result] Phase Lock: Pass\n"
        "[Result] Receiver Cal: Pass\n[Result] Receivers: Pass\n"
        "[Result] Src Attenuator (Ref=15dB): Pass\n[Result] Noise Floor: Pass\n"
        "[Result] Trace Noise: Pass\n[Result] Swp Stability: Pass\n";
    // The verdict block, from the status line through every result line, appears once per pass:
    // exactly twice for two passes.
    EXPECT_EQ(o.out.count(grid), 2) << qPrintable(o.out);

    // A failing receiver, and a serial whose sweep stability is not tested.
    writeProfile(R"("identity": "Calvora,T4412A,MY61300000,A.14.20.05",
                    "receivers": {"R1": {"level": 3.5, "flatness": 0.3, "flatness26": 0.5}})");
    // With this identity the count is 11 tests, and without /LOOP no pass numbers are shown.
    // Receivers on port 2 is test 8. The failing receiver gives exit status 1.
    const Outcome failed = run({"/AUTO"}, {});
    EXPECT_EQ(failed.status, 1) << qPrintable(failed.err);
    EXPECT_TRUE(failed.out.contains("[Status] Checking Port 2\n[Progress] Receivers, port 2 of 2 (test 8 of 11)\n"))
        << qPrintable(failed.out);
    EXPECT_TRUE(failed.out.contains("[Status] Marlix Failed!\n[Result] System: Pass\n"));
    EXPECT_TRUE(failed.out.contains("[Result] Receivers: Fail\n"));
    EXPECT_TRUE(failed.out.contains("[Result] Swp Stability: Not Tested\n"));
}

TEST_F(ConsoleProgram, AMisspeltSwitchIsNamedOnStandardErrorAndTheRunGoesOn) {
    // Without /AUTO and with empty input, the run ends at the first prompt, so no "Checking
    // System" status shows. The warning takes exactly one line.
    const Outcome o = run({"/AUOT"}, {});
    EXPECT_EQ(o.status, 0);
    EXPECT_TRUE(o.err.startsWith("Warning: \"/AUOT\" is not a switch. Known switches: /AUTO "))
        << qPrintable(o.err);
    EXPECT_EQ(o.err.count('\n'), 1);
    EXPECT_FALSE(o.out.contains("[Status] Checking System"));

    const Outcome loop = run({"/LOOP", "abc"}, {});
    EXPECT_TRUE(loop.err.startsWith("Warning: /LOOP expects a number, found \"abc\". Known switches:"))
        << qPrintable(loop.err);
    // The count that cannot be read leaves five passes, and the loop run goes on without a Begin.
    EXPECT_TRUE(loop.out.contains("[Progress] System (test 1 of 12, pass 5 of 5)\n"));

    // --auto is no /AUTO: it is named like any other word that is no switch.
    const Outcome dashes = run({"--auto"}, {});
    EXPECT_EQ(dashes.status, 0);
    EXPECT_TRUE(dashes.err.startsWith("Warning: \"--auto\" is not a switch. Known switches: /AUTO "))
        << qPrintable(dashes.err);
    EXPECT_FALSE(dashes.out.contains("[Status] Checking System"));
}

TEST_F(ConsoleProgram, EachSweepStabilityLineIsPrintedOnceWithItsValue) {
    const Outcome o = run({"/AUTO"}, {});
    EXPECT_EQ(o.status, 0) << qPrintable(o.err);
    int lines = 0;
    for (const QString& line : o.out.split('\n')) {
        // Picks out every sweep stability result line by its " Sweep: " text.
        if (!line.contains(" Sweep: ")) continue;
        ++lines;
        EXPECT_TRUE(line.endsWith(" dB.")) << qPrintable(line);
        // Each line, counted with its line end, appears exactly once, so no value is printed
        // twice.
        EXPECT_EQ(o.out.count(line + '\n'), 1) << qPrintable(line);
    }
    // Normal and fast sweeps, 4 point counts, 2 bandwidths, on port 1.
    EXPECT_EQ(lines, 16) << qPrintable(o.out);
}

// A prompt that names a window control says which command stands for it,
// where the program then waits for a person.
TEST_F(ConsoleProgram, APromptNamingAControlSaysWhatToTypeUnlessTheRunEndsByItself) {
    // The operator types begin and continue, and each prompt that names a control is followed by
    // its "(type: ...)" hint.
    const Outcome o = run({}, "begin\ncontinue\n");
    EXPECT_EQ(o.status, 0) << qPrintable(o.err);
    EXPECT_TRUE(o.out.contains("Select 'Begin' when ready.\n(type: begin)\n")) << qPrintable(o.out);
    EXPECT_TRUE(o.out.contains("Press 'Continue' when ready.\n(type: continue)\n"));
    EXPECT_TRUE(o.out.contains("This test can be repeated by clicking on 'Begin'\n(type: view, begin)\n"));

    const Outcome automatic = run({"/AUTO"}, {});
    EXPECT_EQ(automatic.status, 0);
    // Under /AUTO the Begin prompt is followed at once by the first status, and no hint appears
    // anywhere.
    EXPECT_TRUE(automatic.out.contains("Select 'Begin' when ready.\n[Status] Checking System\n"));
    EXPECT_FALSE(automatic.out.contains("(type:")) << qPrintable(automatic.out);

    // /AUTO1 presses Begin itself and then stays for a person.
    const Outcome staying = run({"/AUTO1"}, {});
    // /AUTO1 starts without a Begin, like /AUTO, yet the closing prompt still shows its hint.
    EXPECT_TRUE(staying.out.contains("Select 'Begin' when ready.\n[Status] Checking System\n"))
        << qPrintable(staying.out);
    EXPECT_TRUE(staying.out.contains("This test can be repeated by clicking on 'Begin'\n(type: view, begin)\n"))
        << qPrintable(staying.out);

    // A loop run goes on by itself, and then waits for Exit.
    const Outcome loop = run({"/LOOP", "2"}, {});
    // A loop run prints a single hint, the one for the Exit it ends on.
    EXPECT_EQ(loop.out.count("(type:"), 1) << qPrintable(loop.out);
    EXPECT_TRUE(loop.out.contains("Press Exit when ready.\n(type: exit)\n"));
}

TEST_F(ConsoleProgram, HelpAndVersionPrintAndStartNothing) {
    const QString journal = dir.path() + "/journal.txt";
    // The switches are given without --console. "/AUTO --help" shows that help wins over a run
    // switch placed before it.
    for (const QStringList& args : {QStringList{"--help"}, QStringList{"/?"}, QStringList{"/AUTO", "--help"}}) {
        SCOPED_TRACE(qPrintable(args.join(' ')));
        QProcess p;
        QProcessEnvironment env = environment();
        // Any call to the analyzer would create this journal, so its absence at the end shows that
        // no call was made.
        env.insert("MARLIX_ANALYZER_JOURNAL", journal);
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(MARLIX_PROGRAM), args);
        ASSERT_TRUE(p.waitForFinished(20000));
        EXPECT_EQ(p.exitCode(), 0);
        const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
        for (const char* part : {"Usage: marlix [--console] [switches]", "/AUTO1", "/ResourceName",
                                 "--console", "begin, continue, pause", "--export-history",
                                 "MARLIX_TIME_SCALE", "MARLIX_HISTORY", "Exit status:",
                                 "  3  the operator ended the program"})
            EXPECT_TRUE(out.contains(QLatin1String(part))) << part;
        // It names the shipped profiles where this program finds them.
        QString profiles;
        // Takes the help line that ends in the profiles path. If there is none, profiles stays
        // empty and the exists check below fails.
        for (const QString& line : out.split('\n'))
            if (line.trimmed().endsWith("/share/marlix/profiles")) profiles = line.trimmed();
        EXPECT_TRUE(QFile::exists(profiles + "/faulty-demo.json")) << qPrintable(out);
        EXPECT_TRUE(p.readAllStandardError().isEmpty());
        // No analyzer was asked anything and no results folder made.
        EXPECT_FALSE(QFile::exists(journal));
        EXPECT_TRUE(QDir(dir.path() + "/data").isEmpty());
    }
    // Both built programs are checked. The expected text is the executable's file name without its
    // folder, a space, the project version and a newline.
    for (const char* program : {MARLIX_PROGRAM, MARLIX_ANALYZER_PROGRAM}) {
        QProcess p;
        p.start(QString::fromLocal8Bit(program), {"--version"});
        ASSERT_TRUE(p.waitForFinished(20000));
        EXPECT_EQ(p.exitCode(), 0);
        EXPECT_EQ(QString::fromLocal8Bit(p.readAllStandardOutput()),
                  QFileInfo(program).fileName() + " " MARLIX_PROJECT_VERSION "\n");
    }
}
