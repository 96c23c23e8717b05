// Setting up a fleet database: stations meeting a fresh one together, a
// station role with only the shipped grants, a fleet of the earlier layout,
// and the URL that names it.

#include <gtest/gtest.h>

#include <QDir>
#include <QThread>
#include <atomic>
#include <thread>
#include <vector>

#include "reports/history_store.h"
#include "support/fleet_fixture.h"

using namespace marlix;
using marlix::testing::FleetHistory;
using marlix::testing::Outcome;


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
