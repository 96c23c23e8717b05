// The trend ranking: what fails now comes first, then the measurement
// walking toward its limit, even before one that sits closer to its limit
// but holds still; time, not the count of passes, measures the walk.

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
    EXPECT_EQ(trends[0].status, TrendStatus::Drifting);
    EXPECT_EQ(trends[1].status, TrendStatus::Drifting);
    EXPECT_EQ(trends[2].status, TrendStatus::Steady);
    EXPECT_EQ(trends[4].status, TrendStatus::NoLimits);
    EXPECT_NEAR(*trends[0].margin, 0.35, 1e-9);
    EXPECT_NEAR(*trends[1].margin, 0.6, 1e-9);   // 0.3 of a half-window of 0.5
    EXPECT_NEAR(*trends[3].margin, 0.9, 1e-9);
    EXPECT_FALSE(trends[4].margin);
    EXPECT_EQ(trends[0].points.size(), 5);

    // The table: one row per measurement in ranked order, with its figures.
    // Under a line naming the instrument and one saying what the order means.
    const QStringList table = TrendTable(trends, "T4412A MY1", 5).split('\n');
    ASSERT_EQ(table.size(), 8);
    EXPECT_EQ(table[0], "T4412A MY1: 5 passes");
    EXPECT_TRUE(table[1].contains("closest to its limit")) << table[1].toStdString();
    EXPECT_TRUE(table[2].startsWith("Measurement")) << table[2].toStdString();
    EXPECT_TRUE(table[3].startsWith("drifting")) << table[3].toStdString();
    for (const char* part : {" .65 ", "<= 1 dB", "35%", "drifting toward 1 dB (5 runs over 5 passes)"})
        EXPECT_TRUE(table[3].contains(part)) << part << " in " << table[3].toStdString();
    EXPECT_TRUE(table[4].contains("-.5 to .5 dB")) << table[4].toStdString();
    EXPECT_TRUE(table[4].contains("drifting toward -.5 dB")) << table[4].toStdString();
    EXPECT_TRUE(table[5].contains("steady")) << table[5].toStdString();
    EXPECT_TRUE(table[6].contains(">= 100 dB")) << table[6].toStdString();
    EXPECT_TRUE(table[7].contains("no limits")) << table[7].toStdString();
}

TEST(Trend, AFailedValueRanksFirstAndARecoveryIsNoDrift) {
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

// Eight runs a day apart: seven single passes drifting from .3 toward a
// 2 dB limit, then a loop run of six passes at 1.0. By position the last
// passes hold still; against time the drift shows. Phase lock, which has no
// limits, failed in every pass.
TEST(Trend, TheDriftAcrossRunsOutranksAStillMeasurementAndFailuresComeFirst) {
    QList<PassRecord> passes;
    const QDateTime start(QDate(2026, 11, 1), QTime(8, 0), Qt::UTC);
    const auto pass = [&](const QDateTime& when, int loop, double drifting) {
        PassRecord p;
        p.id = QString::number(passes.size());
        p.serial = "MY1";
        p.started = when;
        p.loopNumber = loop;
        MeasurementRecord lock;
        lock.testIndex = 1;
        lock.measured = {"Phase lock", -5.0, "dBm"};
        lock.passed = false;
        MeasurementRecord drift;
        drift.testIndex = 3;
        drift.port = 1;
        drift.measured = {"Receiver B Mean error", drifting, "dB", {}, 2.0};
        drift.passed = true;
        MeasurementRecord still;
        still.testIndex = 3;
        still.port = 1;
        still.measured = {"Receiver B pk-pk level", 0.6, "dB", {}, 1.0};
        still.passed = true;
        p.measurements = {lock, drift, still};
        passes << p;
    };
    for (int run = 0; run < 7; ++run) pass(start.addDays(run), 1, 0.3 + 0.1 * run);
    for (int loop = 1; loop <= 6; ++loop) pass(start.addDays(7).addSecs(60 * loop), loop, 1.0);

    const QList<TrendSeries> trends = BuildTrends(passes);
    EXPECT_EQ(order(trends), (QStringList{"Phase lock", "Receiver B Mean error", "Receiver B pk-pk level"}));
    EXPECT_EQ(trends[0].status, TrendStatus::FailingNow);
    EXPECT_EQ(trends[1].status, TrendStatus::Drifting);
    EXPECT_EQ(trends[1].groups, 8);  // one median per run
    EXPECT_NEAR(*trends[1].margin, 0.5, 1e-9);
    EXPECT_LT(*trends[1].outlook, *trends[2].outlook);
    EXPECT_EQ(TrendStatusText(trends[1]), "drifting toward 2 dB");

    const QString table = TrendTable(trends, "T4412A MY1", int(passes.size()));
    EXPECT_TRUE(table.contains("failing now (13 passes)")) << table.toStdString();
    EXPECT_TRUE(table.contains("drifting toward 2 dB (8 runs over 13 passes)")) << table.toStdString();
}

// A pass that read no value and failed (phase lock lost) is failing now too.
TEST(Trend, AFailureWithoutAValueIsFailingNow) {
    QList<Row> rows = {{"steady", {}, 1.0, {0.5, 0.5}}};
    QList<PassRecord> passes = history(rows);
    MeasurementRecord lost;
    lost.testIndex = 1;
    lost.measured = {"Phase lock"};
    lost.passed = false;
    passes.last().measurements << lost;
    const QList<TrendSeries> trends = BuildTrends(passes);
    ASSERT_EQ(order(trends), (QStringList{"Phase lock", "steady"}));
    EXPECT_FALSE(trends[0].lastValue);
    const QStringList table = TrendTable(trends, "T4412A MY1", 1).split('\n');
    EXPECT_EQ(table[0], "T4412A MY1: 1 pass");
    EXPECT_TRUE(table[3].contains("no value") && table[3].contains("failing now (1 pass)"))
        << table[3].toStdString();
}

// Twenty thousand passes draw as a few hundred points that still hold the
// extremes and the one failure.
TEST(Trend, ManyPassesAreThinnedKeepingExtremesAndFailures) {
    QList<PassRecord> passes;
    const QDateTime start(QDate(2026, 11, 1), QTime(0, 0), Qt::UTC);
    for (int i = 0; i < 20000; ++i) {
        PassRecord p;
        p.id = QString::number(i);
        p.serial = "MY1";
        p.started = start.addSecs(60 * i);
        p.loopNumber = 1;  // each pass a run of its own
        MeasurementRecord m;
        m.testIndex = 3;
        m.port = 1;
        double v = 0.5 + 0.01 * ((i * 7919) % 13) / 13.0;
        if (i == 12345) v = 0.9;   // a spike that passed
        if (i == 4321) v = 1.25;   // the one failure
        m.measured = {"Receiver B pk-pk level", v, "dB", {}, 1.0};
        m.passed = v <= 1.0;
        p.measurements << m;
        passes << p;
    }
    const QList<TrendSeries> trends = BuildTrends(passes);
    ASSERT_EQ(trends.size(), 1);
    const QList<TrendPoint>& points = trends[0].points;
    EXPECT_LE(points.size(), 3 * 2 * kTrendPointBuckets);
    EXPECT_GE(points.size(), kTrendPointBuckets);
    EXPECT_EQ(trends[0].passes, 20000);
    bool failure = false, spike = false;
    for (qsizetype i = 0; i < points.size(); ++i) {
        failure = failure || (!points[i].passed && points[i].value == 1.25);
        spike = spike || points[i].value == 0.9;
        if (i) {
            EXPECT_LE(points[i - 1].when, points[i].when);
        }
    }
    EXPECT_TRUE(failure);
    EXPECT_TRUE(spike);
    EXPECT_EQ(trends[0].points.first().when, start);
    EXPECT_EQ(trends[0].points.last().when, start.addSecs(60 * 19999));
    // Twenty thousand runs become one median per day: 14 days.
    EXPECT_TRUE(trends[0].groupedByDay);
    EXPECT_EQ(trends[0].groups, 14);
}
