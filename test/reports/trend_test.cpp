// The trend ranking: the measurement walking toward its limit comes first,
// even before one that sits closer to its limit but holds still.

#include <gtest/gtest.h>

#include "reports/trend.h"

using namespace marlix;

namespace {

struct Row {
    const char* description;
    std::optional<double> lower, upper;
    QList<double> values;  // one per pass
};

QList<PassRecord> history(const QList<Row>& rows, const QString& serial = "MY1") {
    QList<PassRecord> passes;
    const qsizetype count = rows.first().values.size();
    const QDateTime start(QDate(2026, 12, 1), QTime(8, 0), Qt::UTC);
    for (qsizetype i = 0; i < count; ++i) {
        PassRecord p;
        p.id = QString::number(i);
        p.serial = serial;
        p.started = start.addDays(i);
        for (const Row& r : rows) {
            MeasurementRecord m;
            m.testIndex = 3;
            m.port = 1;
            m.measured = {r.description, r.values[i], "dB", r.lower, r.upper};
            const double v = r.values[i];
            m.passed = (!r.lower || v >= *r.lower) && (!r.upper || v <= *r.upper);
            p.measurements << m;
        }
        passes << p;
    }
    return passes;
}

QStringList order(const QList<TrendSeries>& trends) {
    QStringList out;
    for (const TrendSeries& t : trends) out << t.description;
    return out;
}

}  // namespace

TEST(Trend, TheDriftingMeasurementComesFirst) {
    const QList<Row> rows = {
        {"steady near", {}, 1.0, {0.7, 0.71, 0.69, 0.7, 0.7}},            // margin 30%, still
        {"far", 100.0, {}, {190, 191, 189, 190, 190}},                     // a lower limit, far off
        {"no limit", {}, {}, {1, 2, 3, 4, 5}},
        {"drifting", {}, 1.0, {0.2, 0.3, 0.4, 0.5, 0.65}},                 // margin 80% -> 35%
        {"two-sided drift", -0.5, 0.5, {0.0, -0.05, -0.1, -0.15, -0.2}},   // toward the lower limit
    };
    const QList<TrendSeries> trends = BuildTrends(history(rows));
    EXPECT_EQ(order(trends),
              (QStringList{"drifting", "two-sided drift", "steady near", "far", "no limit"}));
    EXPECT_EQ(trends[0].direction, -1);
    EXPECT_EQ(trends[1].direction, -1);
    EXPECT_EQ(trends[2].direction, 0);
    EXPECT_NEAR(*trends[0].margin, 0.35, 1e-9);
    EXPECT_NEAR(*trends[1].margin, 0.6, 1e-9);   // 0.3 of a half-window of 0.5
    EXPECT_NEAR(*trends[3].margin, 0.9, 1e-9);
    EXPECT_FALSE(trends[4].margin);
    EXPECT_EQ(trends[0].points.size(), 5);

    // The table: one row per measurement in ranked order, with its figures.
    const QStringList table = TrendTable(trends).split('\n');
    ASSERT_EQ(table.size(), 6);
    EXPECT_TRUE(table[0].startsWith("Measurement")) << table[0].toStdString();
    EXPECT_TRUE(table[1].startsWith("drifting")) << table[1].toStdString();
    for (const char* part : {"0.65", "<= 1 dB", "35%", "toward limit (5 passes)"})
        EXPECT_TRUE(table[1].contains(part)) << part << " in " << table[1].toStdString();
    EXPECT_TRUE(table[2].contains("-0.5 to 0.5 dB")) << table[2].toStdString();
    EXPECT_TRUE(table[3].contains("steady")) << table[3].toStdString();
    EXPECT_TRUE(table[4].contains(">= 100 dB")) << table[4].toStdString();
}

TEST(Trend, AFailedValueRanksBelowZeroAndOnlyRecentPassesCount) {
    // Long ago close to failing, now far: the old passes do not rank it.
    const QList<Row> rows = {
        {"recovered", {}, 1.0, {0.99, 0.98, 0.5, 0.5, 0.5, 0.5, 0.5}},
        {"failed last", {}, 1.0, {0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 1.2}},
        {"moderate", {}, 1.0, {0.6, 0.6, 0.6, 0.6, 0.6, 0.6, 0.6}},
    };
    const QList<TrendSeries> trends = BuildTrends(history(rows));
    EXPECT_EQ(order(trends), (QStringList{"failed last", "moderate", "recovered"}));
    EXPECT_LT(*trends[0].margin, 0);
    EXPECT_FALSE(trends[0].points.last().passed);
    EXPECT_EQ(TrendSerial(history(rows), {}), QStringLiteral("MY1"));
}
