#pragma once

// Trends of the recorded measurements of one instrument: each
// measurement's values over time, and a ranking that puts first what fails
// now, then what heads for its limit soonest, before it fails.

#include <QDateTime>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "reports/history_record.h"

namespace marlix {

struct TrendPoint {
    QDateTime when;
    double value = 0;
    bool passed = true;
};

enum class TrendStatus {
    FailingNow,  // the last pass that measured it failed
    Drifting,    // its margin shrinks over the time shown
    Steady,
    MovingAway,
    NoLimits,
};

struct TrendSeries {
    int testIndex = 0;
    int port = 0;
    QString name;  // the short name that keys it (MeasurementName)
    QString description, unit;
    std::optional<double> lower, upper;  // as the latest pass compared them
    // The values to draw, in time order: all of them, or when there are many,
    // the lowest, the highest and the first failed of each stretch of time.
    QList<TrendPoint> points;
    int passes = 0;  // passes that measured it, with or without a value
    QDateTime first, last;
    bool lastPassed = true;
    std::optional<double> lastValue;  // none when the last pass read no value
    // Distance of the last value to its nearest limit as a fraction of the
    // limits' scale: 1 far away, 0 on the limit, below 0 failing.
    std::optional<double> margin;
    // The margin fitted against time loses this much over the time shown
    // (negative: toward the limit), from one median per run, or per day
    // when the runs are many.
    double drift = 0;
    int groups = 0;  // runs (or days) the fit saw
    bool groupedByDay = false;
    // The margin it heads for: its margin now less its drift over as long
    // again. Ranks the series that do not fail now.
    std::optional<double> outlook;
    TrendStatus status = TrendStatus::NoLimits;
};

// Points a series keeps for drawing; the rest are thinned away.
inline constexpr int kTrendPointBuckets = 150;

// Collects passes one at a time (in start order) into series, keeping only
// what the ranking and a picture need: memory stays flat in the number of
// passes.
class TrendBuilder {
public:
    TrendBuilder();
    ~TrendBuilder();
    TrendBuilder(TrendBuilder&&) noexcept;
    TrendBuilder& operator=(TrendBuilder&&) noexcept;

    void add(const PassRecord& pass);
    int passCount() const;
    QString model() const;  // of the last pass added
    // One series per measurement (test, port and name), ranked: failing now
    // first, then smallest outlook first; those without limits last, in
    // test order.
    QList<TrendSeries> finish();

private:
    struct State;
    std::unique_ptr<State> d;
};

QList<TrendSeries> BuildTrends(const QList<PassRecord>& passes);

// The ranking's order: whether `a` comes before `b`.
bool TrendRanksBefore(const TrendSeries& a, const TrendSeries& b);

// One row of a table: "Receiver B pk-pk level", " .65", "<= 1 dB", "35%",
// "drifting toward 1 dB (5 runs over 5 passes)".
QStringList TrendRow(const TrendSeries& t);

// What a status means, for a table row or a chart's heading: "failing
// now", "drifting toward 2 dB", "steady", "moving away", "no limits".
QString TrendStatusText(const TrendSeries& t);

// What the ranking means, in one line.
QString TrendRankingText();

// The ranking as a text table under a heading line naming the instrument
// and its passes: measurement, last value, limit, margin, status.
QString TrendTable(const QList<TrendSeries>& trends, const QString& instrument, int passes);

// "1 pass", "3 passes".
QString PassCount(int passes);

// The serial whose trend to show: `wanted` when given, else the one of the
// most recent pass.
QString TrendSerial(const QList<PassRecord>& passes, const QString& wanted);

}  // namespace marlix
