// The built program, run as a user runs it: console front end, simulated
// analyzer, no waiting. A failing run keeps its folder for a look.

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// journal holds the analyzer journal's non-empty lines, and is empty if no journal was written.
// folder is the results path for the simulated analyzer's model and serial. It is set whether or
// not the folder exists, and stays empty after a time-out.
struct Outcome {
    int status = -1;
    QString out, err;
    QStringList journal;
    QString folder;
};

class EndToEnd : public ::testing::Test {
protected:
    void SetUp() override { dir.setAutoRemove(true); }
    // A failed test keeps its temporary folder and prints its path. A passing test's folder is
    // removed.
    void TearDown() override {
        if (HasFailure()) {
            dir.setAutoRemove(false);
            std::printf("kept for inspection: %s\n", qPrintable(dir.path()));
        }
    }

    // Rewrites the profile on every call, so each run in a test uses its own profileBody. Files
    // from earlier runs stay in the data folder. window false adds --console; true starts the
    // window front end on the offscreen platform.
    Outcome run(const QStringList& args, const QByteArray& input, const QByteArray& profileBody = {},
                bool window = false, const QString& timeScale = "0", int timeoutMs = 120000) {
        QFile profile(dir.path() + "/profile.json");
        profile.open(QIODevice::WriteOnly);
        profile.write("{\"directoryPath\": \"" + dir.path().toUtf8() + "/data\", \"noise\": 0" +
                      (profileBody.isEmpty() ? QByteArray() : ", " + profileBody) + "}");
        profile.close();
        QDir().mkpath(dir.path() + "/data");

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("MARLIX_ANALYZER", profile.fileName());
        env.insert("MARLIX_ANALYZER_JOURNAL", dir.path() + "/journal.txt");
        env.insert("MARLIX_TIME_SCALE", timeScale);
        env.insert("XDG_CONFIG_HOME", dir.path() + "/config");
        env.insert("HOME", dir.path());
        // The environment is set twice. The second call, after the offscreen insert, is the one
        // the program gets.
        QProcess p;
        p.setProcessEnvironment(env);
        if (window) env.insert("QT_QPA_PLATFORM", "offscreen");
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(MARLIX_PROGRAM), window ? args : QStringList{"--console"} + args);
        p.write(input);
        p.closeWriteChannel();
        Outcome o;
        // On time-out the program is killed and an Outcome with all defaults is returned, with an
        // empty folder.
        if (!p.waitForFinished(timeoutMs)) {
            p.kill();
            ADD_FAILURE() << "the program did not end";
            return o;
        }
        o.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        o.out = QString::fromLocal8Bit(p.readAllStandardOutput());
        o.err = QString::fromLocal8Bit(p.readAllStandardError());
        QFile journal(dir.path() + "/journal.txt");
        // Each journal line is one analyzer call, in the order the program made them.
        if (journal.open(QIODevice::ReadOnly)) o.journal = QString::fromUtf8(journal.readAll()).split('\n', Qt::SkipEmptyParts);
        // The folder name is the model and serial, T4412A and MY61100123, as the first lines of
        // output name them.
        o.folder = dir.path() + "/data/Service/Results/T4412A_MY61100123/";
        return o;
    }

    QTemporaryDir dir;
};

}  // namespace

TEST_F(EndToEnd, StartsPromptsAndEndsAtTheEndOfInput) {
    // With empty input the run stops at the first prompt, prints the results folder last, and ends
    // with status 0.
    const Outcome o = run({}, {});
    EXPECT_EQ(o.status, 0) << qPrintable(o.err);
    // First which analyzer this is, before anything could keep it waiting.
    EXPECT_TRUE(o.out.startsWith("Analyzer: the simulated analyzer, profile " + dir.path() +
                                 "/profile.json\nModel: T4412A   Serial: MY61100123   Rev: "
                                 "A.14.20.05\nOptions: 010 103 S93\n"))
        << qPrintable(o.out);
    EXPECT_TRUE(o.out.contains("Connect a Short or Open standard directly to Port 1. Do not use cables!\n"));
    EXPECT_TRUE(o.out.endsWith("Results folder: " + o.folder + "\n")) << qPrintable(o.out);
    EXPECT_TRUE(QDir(o.folder).exists());
    ASSERT_GE(o.journal.size(), 3);
    EXPECT_EQ(o.journal.at(0), "App.SetApplicationSwitch(true)");
    EXPECT_EQ(o.journal.at(1), "App.Preset()");
}

TEST_F(EndToEnd, AutomaticPassWritesItsFilesAndPasses) {
    const Outcome o = run({"/AUTO"}, {});
    EXPECT_EQ(o.status, 0) << qPrintable(o.err);
    EXPECT_TRUE(o.out.contains("[Status] Marlix Passed\n"));
    // One Marlix_*.txt report per pass. The status file starts with its finished line and the
    // verdict, and the settings file records the result.
    EXPECT_EQ(QDir(o.folder).entryList({"Marlix_*.txt"}, QDir::Files).size(), 1);
    QFile status(o.folder + "MarlixStatus.txt");
    ASSERT_TRUE(status.open(QIODevice::ReadOnly));
    EXPECT_TRUE(status.readAll().startsWith("[STATUS] Finished\r\n[RESULT] PASS\r\n"));
    QFile settings(dir.path() + "/config/Marlix/Marlix.conf");
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    EXPECT_TRUE(settings.readAll().contains("Result=PASS"));
}

TEST_F(EndToEnd, ScriptedOperatorPausesAndContinues) {
    // begin, then pause; the first continue resumes from the pause and the second answers the port
    // 2 prompt.
    const Outcome o = run({}, "begin\npause\ncontinue\ncontinue\n");
    EXPECT_EQ(o.status, 0) << qPrintable(o.err);
    EXPECT_TRUE(o.out.contains("Connect Short or Open to Port 2\n\nPress 'Continue' when ready.\n"));
    EXPECT_TRUE(o.out.contains("                           Click 'Continue' when ready.\n"));
}

TEST_F(EndToEnd, ExitStatusesTellHowTheRunEnded) {
    // Each part runs separately: a failing measurement gives 1, an analyzer fault on the first
    // SetIfBandwidth call gives 2, exit after begin gives 3, and a profile with a wrong ports
    // field gives 2.
    EXPECT_EQ(run({"/AUTO"}, {}, R"("receivers": {"R1": {"level": 3.5, "flatness": 0.3, "flatness26": 0.5}})").status, 1);

    const Outcome error = run({"/AUTO"}, {}, R"("faults": [{"operation": "Channel.SetIfBandwidth", "call": 1, "description": "Channel 1 does not exist"}])");
    EXPECT_EQ(error.status, 2);
    EXPECT_TRUE(error.err.contains("Channel 1 does not exist")) << qPrintable(error.err);

    const Outcome stopped = run({}, "begin\nexit\n");
    EXPECT_EQ(stopped.status, 3);
    QFile log(stopped.folder + "MarlixLog.txt");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // A run the operator ended writes no verdict to the log.
    EXPECT_FALSE(log.readAll().contains("[MARLIX RESULT]"));

    const Outcome badProfile = run({}, {}, R"("ports": "four")");
    EXPECT_EQ(badProfile.status, 2);
    EXPECT_TRUE(badProfile.err.contains("ports")) << qPrintable(badProfile.err);
}

TEST_F(EndToEnd, TheWindowEndsAnAutomaticRunWithTheConsolesStatus) {
    const QByteArray failing = R"("hwerr": [0, 2])";
    for (const bool window : {false, true}) {
        SCOPED_TRACE(window ? "window" : "console");
        // Both front ends run the same failing profile under /AUTO /EXIT, and each must end with
        // status 1.
        const Outcome o = run({"/AUTO", "/EXIT"}, {}, failing, window);
        EXPECT_EQ(o.status, 1) << qPrintable(o.err);
        EXPECT_EQ(QDir(o.folder).entryList({"Marlix_F_*.txt"}, QDir::Files).size(), 1);
        ASSERT_FALSE(o.journal.isEmpty());
        EXPECT_TRUE(o.journal.last().startsWith(R"(Window.SetWindowTitle("Last Marlix FAILED! - at )"));
        EXPECT_TRUE(o.journal.last().endsWith(".\")"));
        // The folder is removed after each run, so the second run's count of Marlix_F_*.txt
        // reports is its own alone.
        QDir(o.folder).removeRecursively();
    }
}

TEST_F(EndToEnd, AnUnattendedWindowRunEndsAfterAnErrorByItself) {
#ifndef MARLIX_PROGRAM_HAS_WINDOW
    GTEST_SKIP() << "this build of the program has no window";
#endif
    // At this scale the error box's minute lasts 1.2 s.
    QElapsedTimer took;
    took.start();
    // A time scale of 0.02 turns the error box's 60 s into 60 × 0.02 = 1.2 s. The run must take at
    // least that long and end within the 30 s limit.
    const Outcome o = run({"/AUTO", "/EXIT"}, {},
                          R"("faults": [{"operation": "Channel.SetIfBandwidth", "call": 1, "description": "Channel 1 does not exist"}])",
                          true, "0.02", 30000);
    EXPECT_EQ(o.status, 2) << qPrintable(o.err);
    EXPECT_TRUE(o.err.contains("Channel 1 does not exist")) << qPrintable(o.err);
    EXPECT_GE(took.elapsed(), 1200);
}

// The Phase Lock test shows an unexpected error in a box of its own; the
// run still ends as an error: on standard error, and never with a passed title.
TEST_F(EndToEnd, AnErrorThePhaseLockTestShowsEndsTheRunAsAnError) {
    // The third TriggerSingleSweep call fails. The program still ends with status 2, the
    // description alone on standard error, and a failed window title as its last call.
    const Outcome o = run({"/AUTO"}, {}, R"("faults": [{"operation": "Channel.TriggerSingleSweep", "call": 3, "description": "Synthesizer not responding"}])");
    EXPECT_EQ(o.status, 2);
    EXPECT_TRUE(o.out.contains("[Unexpected Error]\n")) << qPrintable(o.out);
    EXPECT_EQ(o.err, "Error: Synthesizer not responding\n");
    ASSERT_FALSE(o.journal.isEmpty());
    EXPECT_TRUE(o.journal.last().startsWith(R"(Window.SetWindowTitle("Last Marlix FAILED! - at )")) << qPrintable(o.journal.last());
}
