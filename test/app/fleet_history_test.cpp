// The fleet database for real, on a throwaway PostgreSQL cluster: passes
// missed while it was down or stalled, stations that may only read and
// write, a fleet of the earlier layout, and the URL that names it.

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <csignal>
#include <thread>
#include <vector>

#include "app/history.h"
#include "reports/history_store.h"
#include "support/throwaway_cluster.h"

using namespace marlix;

namespace {

using Cluster = marlix::testing::ThrowawayCluster;

struct Outcome {
    int status = -1;
    QString out, err;
};

class FleetHistory : public ::testing::Test {
protected:
    QProcess* start(const QStringList& args, const QString& timeScale, const QString& url = {}) {
        QFile profile(dir.path() + "/profile.json");
        if (!profile.exists() && profile.open(QIODevice::WriteOnly)) {
            profile.write("{\"directoryPath\": \"" + dir.path().toUtf8() + "\"}");
            profile.close();
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("MARLIX_ANALYZER", profile.fileName());
        env.insert("MARLIX_TIME_SCALE", timeScale);
        env.insert("XDG_CONFIG_HOME", dir.path() + "/config");
        env.insert("HOME", dir.path());
        env.insert("XDG_DATA_HOME", dir.path() + "/data");
        env.insert("MARLIX_HISTORY", url.isEmpty() ? cluster.url() : url);
        auto* p = new QProcess;
        p->setProcessEnvironment(env);
        p->start(QStringLiteral(MARLIX_PROGRAM), args);
        return p;
    }
    Outcome finish(QProcess* p) {
        Outcome r;
        p->closeWriteChannel();
        if (!p->waitForFinished(180000)) {
            p->kill();
            p->waitForFinished();
            ADD_FAILURE() << "the program did not end";
        }
        r.status = p->exitStatus() == QProcess::NormalExit ? p->exitCode() : -1;
        r.out = QString::fromLocal8Bit(p->readAllStandardOutput());
        r.err = QString::fromLocal8Bit(p->readAllStandardError());
        delete p;
        return r;
    }
    std::unique_ptr<HistoryStore> fleet() {
        QString error;
        const auto target = ParseFleetUrl(cluster.url(), &error);
        auto store = HistoryStore::openFleet(*target, &error);
        if (!store) ADD_FAILURE() << error.toStdString();
        return store;
    }
    QList<PassRecord> fleetPasses() {
        QString error;
        const auto target = ParseFleetUrl(cluster.url(), &error);
        const auto fleet = HistoryStore::openFleet(*target, &error);
        if (!fleet) {
            ADD_FAILURE() << error.toStdString();
            return {};
        }
        return fleet->passes();
    }
    QString localFile() const {
        return dir.path() + "/Service/Results/T4412A_MY61100123/" + kHistoryFileName;
    }

    QTemporaryDir dir;
    Cluster cluster;
};

}  // namespace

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

// Stations switched on together all meet a fleet database that has no
// tables yet; each creates them if missing, and none may lose its passes to
// another's creating them at the same moment.
TEST_F(FleetHistory, StationsOpeningAFreshDatabaseTogetherAllGetIn) {
    ASSERT_TRUE(cluster.ok()) << cluster.error().toStdString();
    QString error;
    const auto target = ParseFleetUrl(cluster.url(), &error);
    ASSERT_TRUE(target) << error.toStdString();

    constexpr int kStations = 8;
    std::vector<QString> errors(kStations);
    std::atomic<int> waiting{kStations};
    std::vector<std::thread> stations;
    for (int i = 0; i < kStations; ++i)
        stations.emplace_back([&, i] {
            waiting.fetch_sub(1);
            while (waiting.load() > 0) std::this_thread::yield();
            QString why;
            if (!HistoryStore::openFleet(*target, &why)) errors[i] = why.isEmpty() ? "failed" : why;
        });
    for (std::thread& t : stations) t.join();
    for (int i = 0; i < kStations; ++i) EXPECT_TRUE(errors[i].isEmpty()) << i << ": " << errors[i].toStdString();
}

TEST(FleetUrl, OnlyListedKeysPassQuotedAndReportsShowNoMore) {
    struct Case {
        const char* url;
        const char* options;  // nullptr: refused
        const char* shown;
    } cases[] = {
        {"postgresql://marlix@db.example:5433/fleet", "", "marlix@db.example:5433/fleet"},
        {"postgresql://marlix@/fleet?host=/run/pg&sslmode=require", "sslmode='require'", "marlix@/run/pg:5432/fleet"},
        // A value cannot smuggle in a key of its own.
        {"postgresql://marlix@db/fleet?application_name=x%20password=secret",
         "application_name='x password=secret'", "marlix@db:5432/fleet"},
        {"postgresql://marlix@db/fleet?application_name=it's%5Cx&connect_timeout=3",
         "application_name='it\\'s\\\\x';connect_timeout='3'", "marlix@db:5432/fleet"},
        {"postgresql://marlix:secret@db.example/fleet", nullptr, nullptr},
        {"postgresql://marlix@db.example/fleet?password=secret", nullptr, nullptr},
        {"postgresql://marlix@db.example/fleet?options=-csecret", nullptr, nullptr},
        {"postgresql://marlix@db.example/fleet?passfile=/tmp/secret", nullptr, nullptr},
        {"postgresql://marlix@db.example/fleet?port=99999", nullptr, nullptr},
        {"mysql://marlix@db.example/fleet", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        QString error;
        const auto target = ParseFleetUrl(c.url, &error);
        ASSERT_EQ(target.has_value(), c.options != nullptr) << error.toStdString();
        EXPECT_FALSE(error.contains("secret")) << error.toStdString();
        if (!target) continue;
        EXPECT_EQ(target->options, c.options);
        EXPECT_EQ(target->shown, c.shown);
    }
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

// A station's role may read and write the two tables and nothing more; the
// fleet's owner sets them up with docs/fleet-schema.sql.
TEST_F(FleetHistory, AStationRoleWithTheShippedGrantsRecordsAndOneWithoutIsToldSo) {
    ASSERT_TRUE(cluster.ok()) << cluster.error().toStdString();
    ASSERT_TRUE(cluster.psql(MARLIX_SOURCE_DIR "/docs/fleet-schema.sql", "marlix", nullptr, true))
        << cluster.error().toStdString();
    ASSERT_TRUE(cluster.psql("CREATE ROLE station1 LOGIN IN ROLE marlix_station; CREATE ROLE visitor LOGIN"))
        << cluster.error().toStdString();
    QString canCreate;
    ASSERT_TRUE(cluster.psql("SELECT has_schema_privilege('station1', 'public', 'CREATE')", "marlix", &canCreate));
    ASSERT_EQ(canCreate, "f");

    const Outcome station = finish(start({"--console", "/AUTO"}, "0.02", cluster.url("station1")));
    EXPECT_EQ(station.status, 0) << station.err.toStdString();
    EXPECT_FALSE(station.out.contains("[History]")) << station.out.toStdString();
    const QList<PassRecord> passes = fleetPasses();
    ASSERT_EQ(passes.size(), 1);
    EXPECT_EQ(passes[0].verdict, "PASS");
    EXPECT_TRUE(passes[0].archive.startsWith("Marlix_")) << passes[0].archive.toStdString();
    QString received;
    ASSERT_TRUE(cluster.psql("SELECT count(*) FROM marlix_pass WHERE received > now() - interval '1 hour'",
                             "marlix", &received));
    EXPECT_EQ(received, "1");

    QDir(dir.path() + "/Service").removeRecursively();
    const Outcome visitor = finish(start({"--console", "/AUTO"}, "0.02", cluster.url("visitor")));
    EXPECT_EQ(visitor.status, 0) << visitor.err.toStdString();
    EXPECT_EQ(visitor.out.count("[History] The fleet history visitor@127.0.0.1:"), 1) << visitor.out.toStdString();
    EXPECT_TRUE(visitor.out.contains("refuses this station's role: permission denied")) << visitor.out.toStdString();
}

// A fleet database made before the columns were typed is brought up to
// date in place on first contact, keeping every pass it holds.
TEST_F(FleetHistory, AFleetOfTheEarlierLayoutIsMigratedInPlace) {
    ASSERT_TRUE(cluster.ok()) << cluster.error().toStdString();
    const QString uuid = "0b5e7a4c-5f0e-4f57-8b5a-2f7f1d1e2a3b";
    ASSERT_TRUE(cluster.psql(
        "CREATE TABLE marlix_pass (id TEXT PRIMARY KEY, model TEXT, serial TEXT, firmware TEXT, options TEXT, "
        "program_version TEXT, host TEXT, started TEXT, ended TEXT, loop_number INTEGER, archive TEXT, "
        "verdict TEXT, sent INTEGER NOT NULL DEFAULT 0);"
        "CREATE TABLE marlix_measurement (pass_id TEXT NOT NULL REFERENCES marlix_pass(id), sequence INTEGER "
        "NOT NULL, test_index INTEGER, test_name TEXT, port INTEGER, description TEXT, value DOUBLE PRECISION, "
        "unit TEXT, lower_limit DOUBLE PRECISION, upper_limit DOUBLE PRECISION, passed INTEGER, recorded TEXT, "
        "PRIMARY KEY (pass_id, sequence));"
        "CREATE INDEX IF NOT EXISTS marlix_pass_serial ON marlix_pass (serial, started);"
        "INSERT INTO marlix_pass VALUES ('" + uuid + "', 'T4412A', 'MY1', 'A.1', '010', '1.0', 'bench', "
        "'2026-01-02T03:04:05.000Z', '2026-01-02T03:09:05.000Z', 1, 'Marlix_a.txt', 'FAIL', 1),"
        "('MY1-0', 'T4412A', 'MY1', '', '', '', '', '2026-01-01T00:00:00.000Z', NULL, 1, '', NULL, 1);"
        "INSERT INTO marlix_measurement VALUES ('" + uuid + "', 1, 3, 'Receivers', 1, 'Source power', -10.5, "
        "'dBm', -11, -9, 1, '2026-01-02T03:05:00.000Z'),('" + uuid + "', 2, 3, 'Receivers', 1, 'Noise', 2.5, "
        "'dB', NULL, 2, 0, '2026-01-02T03:06:00.000Z'),('MY1-0', 1, 0, 'System', 0, 'Temp', 41, 'C', NULL, "
        "NULL, 1, '2026-01-01T00:01:00.000Z')"))
        << cluster.error().toStdString();

    const QList<PassRecord> passes = fleetPasses();
    QString types;
    ASSERT_TRUE(cluster.psql("SELECT string_agg(attname || ' ' || format_type(atttypid, atttypmod), ', ' "
                             "ORDER BY attrelid, attname) FROM pg_attribute WHERE attnum > 0 AND NOT attisdropped "
                             "AND attname IN ('id', 'started', 'ended', 'sent', 'received', 'pass_id', 'passed', "
                             "'recorded') AND attrelid IN ('marlix_pass'::regclass, 'marlix_measurement'::regclass)",
                             "marlix", &types));
    EXPECT_EQ(types.split(", ").size(), 7) << types.toStdString();
    for (const char* column : {"id uuid", "started timestamp with time zone", "received timestamp with time zone",
                               "pass_id uuid", "passed boolean", "recorded timestamp with time zone"})
        EXPECT_TRUE(types.contains(column)) << column << " in " << types.toStdString();

    ASSERT_EQ(passes.size(), 2);
    EXPECT_EQ(passes[0].id, FleetPassId("MY1-0"));
    EXPECT_FALSE(passes[0].ended.isValid());
    EXPECT_EQ(passes[1].id, uuid);
    EXPECT_EQ(passes[1].started, QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC));
    EXPECT_EQ(passes[1].verdict, "FAIL");
    ASSERT_EQ(passes[1].measurements.size(), 2);
    EXPECT_TRUE(passes[1].measurements[0].passed);
    EXPECT_FALSE(passes[1].measurements[1].passed);
    EXPECT_EQ(passes[1].measurements[1].measured.upper, 2.0);

    // Recorded into as any fleet: a pass of the earlier id goes to its row.
    PassRecord again = passes[0];
    again.id = "MY1-0";
    ASSERT_TRUE(fleet()->sendPass(again));
    const Outcome o = finish(start({"--console", "/AUTO"}, "0.02"));
    EXPECT_FALSE(o.out.contains("[History]")) << o.out.toStdString();
    EXPECT_EQ(fleetPasses().size(), 3);
}
