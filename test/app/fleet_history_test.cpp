// The fleet database for real, on a throwaway PostgreSQL cluster: passes
// missed while it was down or stalled, and passes sent only once they are
// over.

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <algorithm>
#include <csignal>
#include <vector>

#include "reports/history_store.h"
#include "support/fleet_fixture.h"

using namespace marlix;
using marlix::testing::FleetHistory;
using marlix::testing::Outcome;

TEST_F(FleetHistory, PassesMissedWhileTheServerWasDownAreSentOnce) {
    ASSERT_TRUE(cluster.ok()) << cluster.error().toStdString();

    // Five passes; the server goes down once the fleet holds two whole ones.
    QProcess* loop = start({"--console", "/AUTO", "/LOOP", "5"}, "0.03");
    int complete = 0;
    for (int tries = 0; tries < 1500 && complete < 2; ++tries) {
        QThread::msleep(20);
        QString error;
        const auto target = ParseFleetUrl(cluster.url(), &error);
        if (const auto fleet = HistoryStore::openFleet(*target, &error)) {
            complete = 0;
            // The archive name is the last thing a pass of this run writes.
            for (const PassRecord& p : fleet->passes())
                complete += p.verdict.isEmpty() || p.archive.isEmpty() ? 0 : 1;
        }
    }
    ASSERT_EQ(complete, 2);
    ASSERT_TRUE(cluster.stop()) << cluster.error().toStdString();
    const Outcome looped = finish(loop);
    EXPECT_EQ(looped.status, 0) << looped.err.toStdString();
    EXPECT_EQ(looped.out.count("[History] The fleet history marlix@127.0.0.1:"), 1)
        << looped.out.toStdString();

    QString error;
    QList<PassRecord> local;
    QStringList unsent;
    {
        const auto store = HistoryStore::openLocal(localFile(), &error);
        ASSERT_TRUE(store) << error.toStdString();
        local = store->passes();
        unsent = store->unsentPassIds();
    }
    ASSERT_EQ(local.size(), 5);
    for (const PassRecord& p : local) EXPECT_EQ(p.verdict, "PASS");
    EXPECT_GE(unsent.size(), 2);
    EXPECT_LE(unsent.size(), 3);
    EXPECT_FALSE(unsent.contains(local[0].id));
    EXPECT_TRUE(unsent.contains(local[4].id));

    ASSERT_TRUE(cluster.start()) << cluster.error().toStdString();
    const Outcome synced = finish(start({"--sync-history"}, "0"));
    EXPECT_EQ(synced.status, 0) << synced.err.toStdString();
    EXPECT_TRUE(synced.out.startsWith(QStringLiteral("Sent %1 passes to ").arg(unsent.size())))
        << synced.out.toStdString();

    // The fleet now holds every pass as the instrument recorded it.
    const auto expectFleetEqualsLocal = [&] {
        const QList<PassRecord> fleet = fleetPasses();
        ASSERT_EQ(fleet.size(), local.size());
        for (qsizetype i = 0; i < fleet.size(); ++i) {
            EXPECT_EQ(fleet[i].id, local[i].id);
            EXPECT_EQ(fleet[i].verdict, local[i].verdict);
            EXPECT_EQ(fleet[i].archive, local[i].archive);
            ASSERT_EQ(fleet[i].measurements.size(), local[i].measurements.size()) << i;
            for (qsizetype m = 0; m < fleet[i].measurements.size(); ++m) {
                EXPECT_EQ(fleet[i].measurements[m].measured.description,
                          local[i].measurements[m].measured.description);
                EXPECT_EQ(fleet[i].measurements[m].measured.value, local[i].measurements[m].measured.value);
            }
        }
    };
    expectFleetEqualsLocal();

    // Nothing is left to send; and a pass sent again changes nothing there.
    EXPECT_TRUE(finish(start({"--sync-history"}, "0")).out.startsWith("Sent 0 passes to "));
    {
        const auto store = HistoryStore::openLocal(localFile(), &error);
        ASSERT_TRUE(store->setSent(local[1].id, false));
    }
    EXPECT_TRUE(finish(start({"--sync-history"}, "0")).out.startsWith("Sent 1 pass to "));
    expectFleetEqualsLocal();
}

namespace {

// Stopped server processes are woken again however the test ends.
struct Stopped {
    explicit Stopped(QList<pid_t> pids) : pids(std::move(pids)) {
        for (pid_t p : this->pids) ::kill(p, SIGSTOP);
    }
    ~Stopped() { resume(); }
    void resume() {
        for (pid_t p : pids) ::kill(p, SIGCONT);
        pids.clear();
    }
    QList<pid_t> pids;
};

}  // namespace

// The check's pace is its own: a fleet server that stops answering (every
// process of it stopped) changes no pass's duration, and the passes reach
// it once it answers again, while the program still runs.
TEST_F(FleetHistory, AStalledServerChangesNoPassAndGetsEveryPassWhenItResumes) {
    ASSERT_TRUE(cluster.ok()) << cluster.error().toStdString();
    ASSERT_TRUE(fleet());  // the tables exist before the server stalls

    const auto loop = [&](const QString& folder, Stopped* stopped) {
        std::vector<double> seconds;
        QProcess* p = start({"--console", "/AUTO1", "/LOOP", "3"}, "0.03");
        QList<PassRecord> passes;
        for (int tries = 0; tries < 3000; ++tries) {
            QThread::msleep(20);
            QString error;
            if (const auto local = HistoryStore::openReadOnly(localFile(), &error)) passes = local->passes();
            if (passes.size() == 3 && !passes[2].verdict.isEmpty()) break;
        }
        EXPECT_EQ(passes.size(), 3);
        for (const PassRecord& pass : passes) seconds.push_back(pass.started.msecsTo(pass.ended) / 1000.0);
        if (stopped) stopped->resume();
        // Left running (/AUTO1), the program sends what waited.
        int complete = 0;
        for (int tries = 0; tries < 600 && complete < 3; ++tries) {
            QThread::msleep(100);
            QString error;
            const auto target = ParseFleetUrl(cluster.url(), &error);
            complete = 0;
            if (const auto f = HistoryStore::openFleet(*target, &error))
                for (const PassRecord& pass : f->passes())
                    complete += pass.verdict.isEmpty() || pass.measurements.isEmpty() ? 0 : 1;
        }
        EXPECT_EQ(complete, 3) << folder.toStdString();
        const Outcome o = finish(p);
        EXPECT_EQ(o.status, 0) << o.err.toStdString();
        QDir(dir.path() + "/Service").removeRecursively();
        return seconds;
    };
    const std::vector<double> healthy = loop("healthy", nullptr);
    ASSERT_EQ(healthy.size(), 3u);
    ASSERT_TRUE(cluster.psql("TRUNCATE marlix_measurement, marlix_pass")) << cluster.error().toStdString();

    Stopped stopped(cluster.serverPids());
    ASSERT_GE(stopped.pids.size(), 2);
    const std::vector<double> stalled = loop("stalled", &stopped);
    ASSERT_EQ(stalled.size(), 3u);
    const auto shown = [](const std::vector<double>& v) {
        QStringList parts;
        for (double d : v) parts << QString::number(d, 'f', 3);
        return parts.join(' ').toStdString();
    };
    RecordProperty("healthy_pass_seconds", shown(healthy));
    RecordProperty("stalled_pass_seconds", shown(stalled));
    const double slowest = *std::max_element(healthy.begin(), healthy.end());
    for (size_t i = 0; i < stalled.size(); ++i)
        EXPECT_LT(stalled[i], slowest + 1.5) << "pass " << i + 1 << ": " << stalled[i] << " s, healthy "
                                             << healthy[i] << " s";
}

// A server that stops answering in the middle of a send (the connection
// made, the server then stopped) holds the program's end no longer than
// its few seconds' allowance; the pass waits unsent for the sync.
TEST_F(FleetHistory, AServerStalledMidSendHoldsUpTheEndOnlyBriefly) {
    ASSERT_TRUE(cluster.ok()) << cluster.error().toStdString();
    QProcess* loop = start({"--console", "/AUTO", "/LOOP", "3"}, "0.03");
    int complete = 0;
    for (int tries = 0; tries < 3000 && complete < 1; ++tries) {
        QThread::msleep(10);
        QString error;
        const auto target = ParseFleetUrl(cluster.url(), &error);
        if (const auto f = HistoryStore::openFleet(*target, &error))
            for (const PassRecord& p : f->passes()) complete += p.archive.isEmpty() ? 0 : 1;
    }
    ASSERT_EQ(complete, 1);
    Stopped stopped(cluster.serverPids());
    QElapsedTimer wall;
    wall.start();
    const Outcome looped = finish(loop);
    const double seconds = wall.elapsed() / 1000.0;
    RecordProperty("seconds_from_stall_to_end", QString::number(seconds, 'f', 2).toStdString());
    EXPECT_EQ(looped.status, 0) << looped.err.toStdString();
    // Two more passes of about two seconds each, then at most five for the fleet.
    EXPECT_LT(seconds, 20) << looped.out.toStdString();
    EXPECT_EQ(looped.out.count("[History] The fleet history marlix@127.0.0.1:"), 1) << looped.out.toStdString();
    stopped.resume();
    QString error;
    const auto local = HistoryStore::openReadOnly(localFile(), &error);
    ASSERT_TRUE(local) << error.toStdString();
    const qsizetype unsent = local->unsentPassIds().size();
    EXPECT_GE(unsent, 1);
    const Outcome synced = finish(start({"--sync-history"}, "0"));
    EXPECT_TRUE(synced.out.startsWith(QStringLiteral("Sent %1 pass").arg(unsent))) << synced.out.toStdString();
    EXPECT_EQ(fleetPasses().size(), 3);
}

namespace {

// A history file with passes made by hand; measurements under the given
// sequence numbers.
void recordPass(HistoryStore& store, const QString& id, int day, const QList<int>& sequences, bool ended) {
    PassRecord p;
    p.id = id;
    p.model = "T4412A";
    p.serial = "MY1";
    p.started = QDateTime(QDate(2026, 11, day), QTime(9, 0), Qt::UTC);
    ASSERT_TRUE(store.putPass(p, false)) << store.lastError().toStdString();
    for (int sequence : sequences) {
        MeasurementRecord m;
        m.testIndex = 3;
        m.port = 1;
        m.measured = {QStringLiteral("Reading %1").arg(sequence), sequence / 10.0, "dB", {}, 1.0};
        m.passed = true;
        ASSERT_TRUE(store.putMeasurement(id, sequence, m));
    }
    if (ended) {
        ASSERT_TRUE(store.finishPass(id, "PASS", p.started.addSecs(60)));
        ASSERT_TRUE(store.setArchive(id, "Marlix_" + id + ".txt"));
    }
}

}  // namespace

// A sync while a pass is still being recorded leaves that pass alone; it
// goes once it is over, and nothing the fleet has is ever taken back.
TEST_F(FleetHistory, SyncSendsOnlyPassesThatAreOverNumberedAsStored) {
    ASSERT_TRUE(cluster.ok()) << cluster.error().toStdString();
    const QString ended = "6f1c8c52-0d3c-4a8e-9a4e-1d2b3c4d5e01", open = "6f1c8c52-0d3c-4a8e-9a4e-1d2b3c4d5e02";
    ASSERT_TRUE(QDir().mkpath(QFileInfo(localFile()).path()));
    QString error;
    {
        const auto local = HistoryStore::openLocal(localFile(), &error);
        ASSERT_TRUE(local) << error.toStdString();
        recordPass(*local, ended, 1, {1, 2, 5}, true);  // a write that failed left a gap
        recordPass(*local, open, 2, {1}, false);
    }
    const Outcome first = finish(start({"--sync-history"}, "0"));
    EXPECT_EQ(first.status, 0) << first.err.toStdString();
    EXPECT_TRUE(first.out.startsWith("Sent 1 pass to marlix@127.0.0.1:")) << first.out.toStdString();
    QList<PassRecord> passes = fleetPasses();
    ASSERT_EQ(passes.size(), 1);
    EXPECT_EQ(passes[0].id, ended);
    QList<int> sequences;
    for (const MeasurementRecord& m : passes[0].measurements) sequences << m.sequence;
    EXPECT_EQ(sequences, (QList<int>{1, 2, 5}));
    EXPECT_EQ(passes[0].measurements[2].measured.description, "Reading 5");

    {
        const auto local = HistoryStore::openLocal(localFile(), &error);
        ASSERT_TRUE(local->putMeasurement(open, 2, passes[0].measurements[0]));
        ASSERT_TRUE(local->finishPass(open, "FAIL", QDateTime(QDate(2026, 11, 2), QTime(9, 5), Qt::UTC)));
    }
    EXPECT_TRUE(finish(start({"--sync-history"}, "0")).out.startsWith("Sent 1 pass to "));
    passes = fleetPasses();
    ASSERT_EQ(passes.size(), 2);
    EXPECT_EQ(passes[1].verdict, "FAIL");
    EXPECT_EQ(passes[1].measurements.size(), 2);

    // The same pass again as it was before its end blanks nothing.
    PassRecord early = passes[1];
    early.verdict.clear();
    early.ended = {};
    early.archive.clear();
    ASSERT_TRUE(fleet()->sendPass(early));
    const PassRecord kept = fleetPasses().value(1);
    EXPECT_EQ(kept.verdict, "FAIL");
    EXPECT_EQ(kept.ended, QDateTime(QDate(2026, 11, 2), QTime(9, 5), Qt::UTC));
}
