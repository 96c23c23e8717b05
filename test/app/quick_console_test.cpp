// The built program's console with /QUICK: one line at start-up says so,
// and the rest of what it prints is what a normal pass prints.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// A status of -1 means the process did not end normally or did not end in time.
struct Printed {
    int status = -1;
    QStringList out;
    QString err;
};

Printed runConsole(const QTemporaryDir& dir, const QStringList& args) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The analyzer profile, the configuration and the home directory all point into the temporary
    // directory, so both runs start from the same state.
    env.insert("MARLIX_ANALYZER", dir.path() + "/profile.json");
    env.insert("MARLIX_TIME_SCALE", "0");
    env.insert("XDG_CONFIG_HOME", dir.path() + "/config");
    env.insert("HOME", dir.path());
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(MARLIX_PROGRAM), QStringList{"--console"} + args);
    // Closing standard input gives the program end of input at once.
    p.closeWriteChannel();
    Printed printed;
    // Real time is limited to 120 s; on timeout the process is killed and the status stays -1.
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        ADD_FAILURE() << "the program did not end";
        return printed;
    }
    // A crash also reads as -1, so it cannot match the expected status.
    printed.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    printed.out = QString::fromLocal8Bit(p.readAllStandardOutput()).split('\n');
    printed.err = QString::fromLocal8Bit(p.readAllStandardError());
    return printed;
}

}  // namespace

TEST(QuickConsole, SaysSoAtStartUpAndOtherwisePrintsTheSame) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir().mkpath(dir.path() + "/data"));
    QFile profile(dir.path() + "/profile.json");
    ASSERT_TRUE(profile.open(QIODevice::WriteOnly));
    // A failing receiver, so that failure lines are printed too.
    profile.write("{\"directoryPath\": \"" + dir.path().toUtf8() +
                  "/data\", \"noise\": 0, \"receivers\": "
                  "{\"R1\": {\"level\": 3.5, \"flatness\": 0.3, \"flatness26\": 0.5}}}");
    profile.close();

    // The switches differ in letter case between the runs; both must fail with status 1 because of
    // the failing receiver.
    const Printed normal = runConsole(dir, {"/AUTO"});
    const Printed quick = runConsole(dir, {"/auto", "/Quick"});
    ASSERT_EQ(normal.status, 1) << qPrintable(normal.err);
    EXPECT_EQ(quick.status, 1) << qPrintable(quick.err);
    EXPECT_TRUE(quick.err.isEmpty()) << qPrintable(quick.err);

    const QString line = "Quick pass (/QUICK): only the waits the analyzer needs; the waits "
                         "that pace the screen are left out.";
    ASSERT_FALSE(quick.out.isEmpty());
    EXPECT_EQ(quick.out.first(), line);
    EXPECT_FALSE(normal.out.contains(line));
    // Apart from the first line, the quick run's output must match the normal run's line for line.
    EXPECT_EQ(quick.out.mid(1), normal.out) << qPrintable(quick.out.join('\n'));
}
