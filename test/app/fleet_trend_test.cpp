// The fleet's trend, read from a throwaway PostgreSQL cluster: every
// station's instruments ranked together, the top ones drawn.

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>

#include "reports/fleet_url.h"
#include "reports/history_store.h"
#include "support/throwaway_cluster.h"

using namespace marlix;

namespace {

// Passes of one instrument, a day apart and ending yesterday: the values of
// its "Receiver B Mean error" (limit <= 2 dB); one pass of phase lock
// failing when `lockFails`.
void record(HistoryStore& fleet, const QString& serial, const QList<double>& values, bool lockFails = false,
            int daysAgo = 1) {
    const QDateTime last(QDate::currentDate().addDays(-daysAgo), QTime(9, 0), Qt::UTC);
    for (qsizetype i = 0; i < values.size(); ++i) {
        PassRecord p;
        p.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        p.model = "T4412A";
        p.serial = serial;
        p.started = last.addDays(i - values.size() + 1);
        p.ended = p.started.addSecs(60);
        p.loopNumber = 1;
        p.verdict = "PASS";
        MeasurementRecord error;
        error.testIndex = 3;
        error.port = 1;
        error.measured = {"Receiver B Mean error", values[i], "dB", {}, 2.0};
        error.passed = values[i] <= 2.0;
        MeasurementRecord lock;
        lock.testIndex = 1;
        lock.measured = {"Phase lock", -5.0, "dBm"};
        lock.passed = !(lockFails && i == values.size() - 1);
        p.measurements = {lock, error};
        ASSERT_TRUE(fleet.transaction());
        ASSERT_TRUE(fleet.putPass(p, true)) << fleet.lastError().toStdString();
        for (int m = 0; m < 2; ++m) ASSERT_TRUE(fleet.putMeasurement(p.id, m + 1, p.measurements[m]));
        ASSERT_TRUE(fleet.commit());
    }
}

struct Outcome {
    int status = -1;
    QString out, err;
};

Outcome run(const QTemporaryDir& dir, const QString& url, const QStringList& args) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("MARLIX_ANALYZER", dir.path() + "/none.json");
    env.insert("HOME", dir.path());
    env.insert("XDG_DATA_HOME", dir.path() + "/data");
    env.insert("MARLIX_HISTORY", url);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(MARLIX_PROGRAM), args);
    Outcome o;
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        ADD_FAILURE() << "the program did not end";
    }
    o.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    o.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    o.err = QString::fromLocal8Bit(p.readAllStandardError());
    return o;
}

}  // namespace

TEST(FleetTrend, EveryStationsInstrumentsRankedAndTheTopOnesDrawn) {
    marlix::testing::ThrowawayCluster cluster;
    ASSERT_TRUE(cluster.ok()) << cluster.error().toStdString();
    QTemporaryDir dir;
    {
        // A simulated analyzer whose results folder holds no history.
        QFile profile(dir.path() + "/none.json");
        ASSERT_TRUE(profile.open(QIODevice::WriteOnly));
        profile.write("{\"directoryPath\": \"" + dir.path().toUtf8() + "\"}");
    }
    {
        QString error;
        const auto target = ParseFleetUrl(cluster.url(), &error);
        ASSERT_TRUE(target) << error.toStdString();
        const auto fleet = HistoryStore::openFleet(*target, &error);
        ASSERT_TRUE(fleet) << error.toStdString();
        record(*fleet, "STEADY", {0.5, 0.5, 0.5, 0.5, 0.5});   // margin 75%, still
        record(*fleet, "NEAR", {1.2, 1.2, 1.2, 1.2});          // margin 40%, still
        record(*fleet, "DRIFT", {0.3, 0.5, 0.7, 0.9, 1.0});    // margin 50%, walking
        record(*fleet, "LOST", {0.4, 0.4}, true);              // phase lock failed last
        record(*fleet, "GONE", {1.9}, false, 200);             // outside the window
    }

    const Outcome table = run(dir, cluster.url(), {"--trend", "--fleet"});
    ASSERT_EQ(table.status, 0) << table.err.toStdString();
    const QStringList lines = table.out.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 7) << table.out.toStdString();
    EXPECT_TRUE(lines[0].contains(": 4 instruments, 16 passes since")) << lines[0].toStdString();
    EXPECT_TRUE(lines[3].startsWith("T4412A LOST") && lines[3].contains("Phase lock")) << table.out.toStdString();
    EXPECT_TRUE(lines[3].contains("failing now")) << lines[3].toStdString();
    EXPECT_TRUE(lines[4].startsWith("T4412A DRIFT")) << table.out.toStdString();
    EXPECT_TRUE(lines[4].contains("drifting toward 2 dB")) << lines[4].toStdString();
    EXPECT_TRUE(lines[5].startsWith("T4412A NEAR")) << table.out.toStdString();
    EXPECT_TRUE(lines[6].startsWith("T4412A STEADY")) << table.out.toStdString();
    EXPECT_FALSE(table.out.contains("GONE"));

#ifdef MARLIX_PROGRAM_HAS_WINDOW
    // Pictures are drawn only by the build with the window.
    const QString svg = dir.path() + "/fleet.svg";
    const Outcome picture = run(dir, cluster.url(), {"--trend", "--fleet", "--top", "2", "--out", svg});
    ASSERT_EQ(picture.status, 0) << picture.err.toStdString();
    QFile file(svg);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    // One chart per instrument, the first two.
    EXPECT_TRUE(text.contains("T4412A LOST: Phase lock"));
    EXPECT_TRUE(text.contains("T4412A DRIFT: Receiver B Mean error"));
    EXPECT_FALSE(text.contains("T4412A NEAR"));
#endif

    const Outcome unset = run(dir, QString(), {"--trend", "--fleet"});
    EXPECT_EQ(unset.status, 2);
    EXPECT_TRUE(unset.err.contains("MARLIX_HISTORY names no fleet database")) << unset.err.toStdString();
}
