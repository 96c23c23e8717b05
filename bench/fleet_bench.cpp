// The fleet row: a throwaway PostgreSQL cluster filled, in five equal steps,
// with up to 5 million measurement rows (50 to a pass, 200 stations of four
// models, 10,000 passes a day as 200 stations × 50 passes make them), and
// after each step the two questions a fleet engineer asks, timed:
//   drift: one measurement across one model's fleet over the last day;
//   last verdict: the latest verdict of every serial.
// The tables and indexes are the program's own (HistoryStore::openFleet).
// MARLIX_BENCH_FLEET_ROWS sets the final row count.

#include "fleet_bench.h"

#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "../test/support/throwaway_cluster.h"
#include "reports/history_store.h"

namespace marlix::bench {

namespace {

constexpr int kPerPass = 50;
constexpr int kRepeats = 7;

const char* const kDrift =
    "SELECT p.serial, p.started, m.value FROM marlix_pass p "
    "JOIN marlix_measurement m ON m.pass_id = p.id "
    "WHERE p.model = ? AND p.started >= CAST(? AS timestamptz) AND p.started < CAST(? AS timestamptz) "
    "AND m.test_index = ? AND m.port = ? AND m.description = ? ORDER BY p.started";

// Each serial found by a skip through the serial index, then its latest
// pass with a verdict: as many index probes as there are serials, however
// many passes each has.
const char* const kLastVerdicts =
    "WITH RECURSIVE serials AS ("
    "  (SELECT serial FROM marlix_pass ORDER BY serial LIMIT 1) "
    "  UNION ALL "
    "  SELECT (SELECT p.serial FROM marlix_pass p WHERE p.serial > s.serial ORDER BY p.serial LIMIT 1) "
    "  FROM serials s WHERE s.serial IS NOT NULL) "
    "SELECT last.* FROM serials s CROSS JOIN LATERAL ("
    "  SELECT p.serial, p.model, p.started, p.verdict FROM marlix_pass p "
    "  WHERE p.serial = s.serial AND p.verdict IS NOT NULL ORDER BY p.started DESC LIMIT 1) last";

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Median milliseconds of the query, and the rows it gave.
std::pair<double, int> timed(QSqlQuery& q, const QVariantList& values) {
    std::vector<double> ms;
    int rows = 0;
    for (int i = 0; i < kRepeats; ++i) {
        for (int v = 0; v < values.size(); ++v) q.bindValue(v, values[v]);
        QElapsedTimer t;
        t.start();
        if (!q.exec()) {
            std::printf("  query failed: %s\n", qPrintable(q.lastError().text()));
            return {-1, 0};
        }
        rows = 0;
        while (q.next()) ++rows;
        ms.push_back(t.nsecsElapsed() / 1e6);
    }
    return {median(ms), rows};
}

}  // namespace

bool RunFleetRow() {
    const qint64 total = qEnvironmentVariableIntValue("MARLIX_BENCH_FLEET_ROWS") > 0
                             ? qEnvironmentVariableIntValue("MARLIX_BENCH_FLEET_ROWS")
                             : 5000000;
    testing::ThrowawayCluster cluster;
    if (!cluster.ok()) {
        std::printf("fleet: no throwaway cluster: %s\n", qPrintable(cluster.error()));
        return false;
    }
    QString error;
    const auto target = ParseFleetUrl(cluster.url(), &error);
    {
        const auto store = HistoryStore::openFleet(*target, &error);
        if (!store) {
            std::printf("fleet: %s\n", qPrintable(error));
            return false;
        }
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("fleet-bench"));
    db.setHostName(target->host);
    db.setPort(target->port);
    db.setDatabaseName(target->database);
    db.setUserName(target->user);
    bool ok = db.open();
    {
        QSqlQuery fill(db), drift(db), last(db);
        ok = ok && drift.prepare(QString::fromLatin1(kDrift)) && last.prepare(QString::fromLatin1(kLastVerdicts));
        std::printf("fleet: %lld measurement rows in 5 steps, %d per pass, 200 serials of 4 models, "
                    "10,000 passes a day; median of %d\n",
                    static_cast<long long>(total), kPerPass, kRepeats);
        std::printf("  %12s %10s %12s %8s %14s %8s\n", "rows", "fill s", "drift ms", "rows", "last verdict ms",
                    "rows");
        const qint64 passesPerStep = total / 5 / kPerPass;
        // Each pass 8.64 s after the one before: 10,000 a day.
        const QString passes = QStringLiteral(
            "INSERT INTO marlix_pass (id, model, serial, firmware, options, program_version, host, started, "
            "ended, loop_number, archive, verdict) "
            "SELECT md5('p' || k)::uuid, 'T44' || (k % 4), 'MY' || (k % 200), 'A.1', '010', '1.0', 'bench', "
            "timestamptz '2026-01-01 00:00Z' + k * interval '8.64 s', "
            "timestamptz '2026-01-01 00:05Z' + k * interval '8.64 s', 1, 'Marlix_' || k || '.txt', "
            "CASE WHEN k % 17 = 0 THEN 'FAIL' ELSE 'PASS' END FROM generate_series(%1, %2) k");
        const QString measurements = QStringLiteral(
            "INSERT INTO marlix_measurement (pass_id, sequence, test_index, test_name, port, description, value, "
            "unit, lower_limit, upper_limit, passed, recorded) "
            "SELECT md5('p' || k)::uuid, s, s % 8, 'Test ' || (s % 8), s % 2, 'Reading ' || s, random(), 'dB', "
            "NULL, 1, true, timestamptz '2026-01-01 00:00Z' + k * interval '8.64 s' "
            "FROM generate_series(%1, %2) k, generate_series(1, %3) s");
        for (int step = 1; ok && step <= 5; ++step) {
            const qint64 from = (step - 1) * passesPerStep, to = step * passesPerStep - 1;
            QElapsedTimer t;
            t.start();
            ok = fill.exec(passes.arg(from).arg(to)) &&
                 fill.exec(measurements.arg(from).arg(to).arg(kPerPass)) &&
                 fill.exec(QStringLiteral("VACUUM ANALYZE marlix_pass")) &&
                 fill.exec(QStringLiteral("VACUUM ANALYZE marlix_measurement"));
            if (!ok) {
                std::printf("  fill failed: %s\n", qPrintable(fill.lastError().text()));
                break;
            }
            const double fillSeconds = t.nsecsElapsed() / 1e9;
            // The last day of what is there.
            const QDateTime end = QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC)
                                      .addMSecs(qint64((to + 1) * 8640));
            const auto [driftMs, driftRows] = timed(
                drift, {QStringLiteral("T441"), end.addDays(-1).toString(Qt::ISODate), end.toString(Qt::ISODate),
                        1, 1, QStringLiteral("Reading 17")});
            const auto [lastMs, lastRows] = timed(last, {});
            std::printf("  %12lld %10.1f %12.2f %8d %14.2f %8d\n",
                        static_cast<long long>((to + 1) * kPerPass), fillSeconds, driftMs, driftRows, lastMs,
                        lastRows);
            ok = driftMs >= 0 && lastMs >= 0;
            if (step == 5) {
                std::printf("  target: each query under 50 ms at 5 million rows\n");
                ok = ok && driftMs < 50 && lastMs < 50;
            }
        }
    }
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("fleet-bench"));
    return ok;
}

}  // namespace marlix::bench
