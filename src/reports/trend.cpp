/*
 * Turns pass records, fed in start order, into one trend series per measurement and ranks them.
 * TrendBuilder::add keys each measurement by test index, port and name to an Accumulator. The
 * Accumulator hands values to a Thinner for drawing and collects margins into one group per run
 * and day, switching to one group per day when runs grow many. finish runs rate on each
 * accumulator: a least-squares fit through the group medians gives drift, outlook and status. It
 * then resets the builder and sorts with TrendRanksBefore. BuildTrends orders a list of passes and
 * feeds it through a builder; the other functions turn ranked series into row cells, a text table
 * and status text.
 */
#include "reports/trend.h"

#include <QHash>
#include <algorithm>
#include <cmath>
#include <tuple>

#include "reports/measurement_text.h"

namespace marlix {

namespace {

// Day numbers below come from milliseconds since the epoch, which Qt counts in UTC, so a day here
// ends at UTC midnight, not local midnight.
constexpr double kMsPerDay = 24.0 * 3600 * 1000;
// More runs than this in one series and the fit takes one median per day.
constexpr int kManyRuns = 60;
// A drift smaller than this share of the limits' scale over the time shown
// is no drift.
constexpr double kSteady = 0.01;

// The scale a margin is measured in: half the window between two limits,
// else the size of the one limit (1 for a limit of 0).
double limitScale(const std::optional<double>& lower, const std::optional<double>& upper) {
    // Limits 1 and 5 give a scale of 2. The floor keeps equal or crossed limits from giving a zero
    // or negative divisor.
    if (lower && upper) return std::max((*upper - *lower) / 2, 1e-12);
    const double limit = lower ? *lower : *upper;
    // Only reached with one limit, since marginOf returns early when there is none: an upper limit
    // of -0.5 gives a scale of 0.5.
    return std::fabs(limit) > 1e-12 ? std::fabs(limit) : 1.0;
}

// Limits 0 and 10 with value 8 leave distances 8 and 2; the nearer, 2, over the scale 5 gives 0.4.
// A value of 11 gives -1 / 5 = -0.2, a failing margin.
std::optional<double> marginOf(const std::optional<double>& lower, const std::optional<double>& upper,
                               double value) {
    if (!lower && !upper) return std::nullopt;
    if (std::isnan(value)) return std::nullopt;
    // Starting at infinity lets a single limit set the distance on its own.
    double distance = INFINITY;
    if (lower) distance = std::min(distance, value - *lower);
    if (upper) distance = std::min(distance, *upper - value);
    return distance / limitScale(lower, upper);
}

// Sorts its own copy. Callers only pass non-empty lists; an empty one would index before the
// start.
double median(QList<double> v) {
    std::sort(v.begin(), v.end());
    const qsizetype n = v.size();
    // An even count averages the two middle values: {1, 3, 4, 9} gives 3.5.
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// One run's (or day's) margins reduced to their median at their mean time.
struct Group {
    // The mean start time of the passes in the group.
    double time = 0;  // ms since the epoch
    double margin = 0;
    // The UTC day number of that mean time, which toDays groups by.
    qint64 day = 0;
};

// Keeps at most a few points per stretch of passes: when the stretches
// fill up, two neighbours become one, twice as long.
class Thinner {
public:
    // Points wait in pending_ until it holds stride_ of them, which then become one bucket.
    void add(const TrendPoint& p) {
        last_ = p;
        pending_ << p;
        if (pending_.size() >= stride_) flush();
    }
    // Called once, by rate; flushing first keeps the partial batch. Buckets are in time order and
    // reduce keeps order, so the result is too.
    QList<TrendPoint> take() {
        flush();
        QList<TrendPoint> out;
        for (const QList<TrendPoint>& b : buckets_) out += b;
        // The span drawn ends where the passes do.
        if (last_ && (out.isEmpty() || out.last().when != last_->when)) out << *last_;
        return out;
    }

private:
    // The lowest, the highest and the first failed point, in time order.
    static QList<TrendPoint> reduce(const QList<TrendPoint>& in) {
        // Up to three points already fit what a bucket keeps.
        if (in.size() <= 3) return in;
        qsizetype low = 0, high = 0, failed = -1;
        for (qsizetype i = 0; i < in.size(); ++i) {
            // Strict comparisons keep the earliest of equal lows or highs.
            if (in[i].value < in[low].value) low = i;
            if (in[i].value > in[high].value) high = i;
            if (failed < 0 && !in[i].passed) failed = i;
        }
        QList<qsizetype> keep{low, high};
        if (failed >= 0) keep << failed;
        std::sort(keep.begin(), keep.end());
        // One point may be both low and high, or the failed one too; duplicates go after sorting,
        // so a bucket keeps one to three points.
        keep.erase(std::unique(keep.begin(), keep.end()), keep.end());
        QList<TrendPoint> out;
        for (qsizetype i : keep) out << in[i];
        return out;
    }
    void flush() {
        if (pending_.isEmpty()) return;
        buckets_ << reduce(pending_);
        pending_.clear();
        // Buckets grow by one per flush, so the merge comes at exactly 300 buckets, an even count.
        if (buckets_.size() < 2 * kTrendPointBuckets) return;
        QList<QList<TrendPoint>> merged;
        for (qsizetype i = 0; i + 1 < buckets_.size(); i += 2)
            merged << reduce(buckets_[i] + buckets_[i + 1]);
        if (buckets_.size() % 2) merged << buckets_.last();
        buckets_ = merged;
        // Doubling the stride makes each new bucket cover as many passes as a merged one, so the
        // remaining 150 buckets fill to 300 again: buckets span 2 passes after the first merge, 4
        // after the next.
        stride_ *= 2;
    }

    QList<QList<TrendPoint>> buckets_;
    QList<TrendPoint> pending_;
    // Held apart from the buckets because thinning may drop the final pass.
    std::optional<TrendPoint> last_;
    qsizetype stride_ = 1;
};

// All one series gathers between its first add and rate.
struct Accumulator {
    TrendSeries series;
    Thinner thinner;
    QList<Group> groups;
    // Once true it stays true: new margins are then grouped by dayKey instead of runKey.
    bool byDay = false;
    // The group being filled.
    qint64 groupKey = -1;
    QList<double> margins;
    double timeSum = 0;

    // Called when a margin brings a new group key and once more by rate; an empty pending group
    // adds nothing.
    void closeGroup() {
        if (margins.isEmpty()) return;
        Group g;
        g.time = timeSum / double(margins.size());
        g.margin = median(margins);
        // Taken from the mean time, so a group straddling midnight lands in one day.
        g.day = qint64(std::floor(g.time / kMsPerDay));
        groups << g;
        margins.clear();
        timeSum = 0;
        // While adding, the switch needs more than 120 run groups; rate also switches above 60, so
        // a finished series keeps at most 60 run groups or goes by days.
        if (!byDay && groups.size() > 2 * kManyRuns) toDays();
    }
    // From one median per run to one per day: the median of each day's runs.
    void toDays() {
        // Groups arrive in time order, so a day's groups are neighbours; each day gets the median
        // of their medians at the mean of their times. Run again on day groups, it only merges
        // neighbours that share a day.
        byDay = true;
        QList<Group> days;
        QList<double> dayMargins;
        double dayTime = 0;
        // Runs one step past the end so the last day closes through the same branch as the others.
        for (qsizetype i = 0; i <= groups.size(); ++i) {
            // dayMargins is non-empty only after a day was opened, so days.last() exists here.
            if (!dayMargins.isEmpty() && (i == groups.size() || groups[i].day != days.last().day)) {
                days.last().margin = median(dayMargins);
                days.last().time = dayTime / double(dayMargins.size());
                dayMargins.clear();
                dayTime = 0;
            }
            if (i == groups.size()) break;
            // Margin and time are placeholders, filled in when the day closes.
            if (dayMargins.isEmpty()) days << Group{0, 0, groups[i].day};
            dayMargins << groups[i].margin;
            dayTime += groups[i].time;
        }
        groups = days;
    }
};

// Least-squares slope of the groups' margins against their time.
double slope(const QList<Group>& g) {
    // Fewer than two groups, or all at one time (sxx of 0), give no slope, and drift stays 0.
    const qsizetype n = g.size();
    if (n < 2) return 0;
    double mx = 0, my = 0;
    for (const Group& p : g) {
        mx += p.time;
        my += p.margin;
    }
    mx /= double(n);
    my /= double(n);
    double sxy = 0, sxx = 0;
    for (const Group& p : g) {
        sxy += (p.time - mx) * (p.margin - my);
        sxx += (p.time - mx) * (p.time - mx);
    }
    // Times are in milliseconds, so this is margin per millisecond; rate multiplies it back by the
    // span.
    return sxx > 0 ? sxy / sxx : 0;
}

void rate(Accumulator& a) {
    // The group still being filled is closed first so the last run counts.
    a.closeGroup();
    // The day the switch to days came in holds the runs before it and the
    // rest of the day apart: made one here.
    if (a.byDay || a.groups.size() > kManyRuns) a.toDays();
    TrendSeries& t = a.series;
    t.points = a.thinner.take();
    t.groups = int(a.groups.size());
    t.groupedByDay = a.byDay;
    // Uses the latest pass's limits, the same ones lower and upper hold.
    if (t.lastValue) t.margin = marginOf(t.lower, t.upper, *t.lastValue);
    // The fitted change from the first to the last group time: a fit from 0.5 down to 0.3 gives
    // -0.2 whatever the span.
    if (a.groups.size() >= 2) t.drift = slope(a.groups) * (a.groups.last().time - a.groups.first().time);
    if (t.margin || !a.groups.isEmpty()) {
        // Starts from the lower of the last value's margin and the last group's median, then adds
        // only a negative drift: 0.4, 0.35 and drift -0.1 give 0.25; a drift of +0.1 leaves 0.35.
        double now = t.margin ? *t.margin : a.groups.last().margin;
        if (!a.groups.isEmpty()) now = std::min(now, a.groups.last().margin);
        t.outlook = now + std::min(0.0, t.drift);
    }
    // Checked first, so a failing series is FailingNow even without limits; lastPassed comes from
    // the last pass that measured it, value or not.
    if (!t.lastPassed) {
        t.status = TrendStatus::FailingNow;
    } else if (!t.lower && !t.upper) {
        t.status = TrendStatus::NoLimits;
    } else if (t.drift < -kSteady) {
        t.status = TrendStatus::Drifting;
    } else if (t.drift > kSteady) {
        t.status = TrendStatus::MovingAway;
    } else {
        t.status = TrendStatus::Steady;
    }
}

// Runs are told apart by their loop counter starting again.
bool newRun(const PassRecord& p, int previousLoop) { return p.loopNumber <= previousLoop; }

// Gives "lower to upper", ">= lower" or "<= upper" plus the unit when there is one; without limits
// "none" and no unit.
QString limitText(const TrendSeries& t) {
    QString limit;
    if (t.lower && t.upper) {
        limit = ShownNumber(*t.lower) + QStringLiteral(" to ") + ShownNumber(*t.upper);
    } else if (t.lower) {
        limit = QStringLiteral(">= ") + ShownNumber(*t.lower);
    } else if (t.upper) {
        limit = QStringLiteral("<= ") + ShownNumber(*t.upper);
    } else {
        return QStringLiteral("none");
    }
    if (!t.unit.isEmpty()) limit += QLatin1Char(' ') + t.unit;
    return limit;
}

// The limit the last value lies nearest to.
double nearestLimit(const TrendSeries& t) {
    // Only called for Drifting series, which have a limit. Ties go to the upper limit; without a
    // last value the lower one is taken.
    if (!t.lower) return *t.upper;
    if (!t.upper || !t.lastValue) return *t.lower;
    return *t.lastValue - *t.lower < *t.upper - *t.lastValue ? *t.lower : *t.upper;
}

}  // namespace

struct TrendBuilder::State {
    // In the order measurements were first seen; finish's stable sort keeps that order among equal
    // ranks.
    QList<Accumulator> series;
    // Key to position in series; nothing is removed, so positions stay valid.
    QHash<QString, qsizetype> index;
    int passes = 0;
    int previousLoop = 0;
    // Rises when a pass's loop number does not exceed the one before: loops 1, 2, 3, 1 make the
    // fourth pass a new run.
    qint64 run = 0;
    QString model;
};

TrendBuilder::TrendBuilder() : d(std::make_unique<State>()) {}
TrendBuilder::~TrendBuilder() = default;
TrendBuilder::TrendBuilder(TrendBuilder&&) noexcept = default;
TrendBuilder& TrendBuilder::operator=(TrendBuilder&&) noexcept = default;

int TrendBuilder::passCount() const { return d->passes; }
QString TrendBuilder::model() const { return d->model; }

// Passes must come in start order: grouping, toDays and the thinner all rely on time order.
void TrendBuilder::add(const PassRecord& p) {
    ++d->passes;
    if (newRun(p, d->previousLoop)) ++d->run;
    d->previousLoop = p.loopNumber;
    d->model = p.model;
    const double time = double(p.started.toMSecsSinceEpoch());
    // A run that goes on past midnight counts once per day.
    const qint64 runKey = d->run * 100000 + qint64(std::floor(time / kMsPerDay)) % 100000;
    const qint64 dayKey = qint64(std::floor(time / kMsPerDay));
    for (const MeasurementRecord& m : p.measurements) {
        const bool valued = m.measured.value.has_value();
        // Lines that never carry a number and pass ("All node voltages") say
        // nothing over time.
        if (!valued && m.passed) continue;
        const QString name = MeasurementName(m.testIndex, m.measured.description);
        // One name on two ports makes two series.
        const QString key = QStringLiteral("%1:%2:%3").arg(m.testIndex).arg(m.port).arg(name);
        auto it = d->index.find(key);
        if (it == d->index.end()) {
            Accumulator a;
            a.series.testIndex = m.testIndex;
            a.series.port = m.port;
            a.series.name = name;
            a.series.first = p.started;
            // The new position is the size taken before the append.
            it = d->index.insert(key, d->series.size());
            d->series << std::move(a);
        }
        Accumulator& a = d->series[*it];
        TrendSeries& t = a.series;
        t.description = m.measured.description;
        // An empty unit keeps the earlier one; description and limits always take the latest
        // pass's.
        if (!m.measured.unit.isEmpty()) t.unit = m.measured.unit;
        t.lower = m.measured.lower;
        t.upper = m.measured.upper;
        ++t.passes;
        t.last = p.started;
        t.lastPassed = m.passed;
        t.lastValue = m.measured.value;
        // A missing or non-finite value still counts for the fields above but is neither drawn nor
        // fitted.
        if (!valued || !std::isfinite(*m.measured.value)) continue;
        // Points are drawn with or without limits; only the margin needs limits.
        a.thinner.add(TrendPoint{p.started, *m.measured.value, m.passed});
        const auto margin = marginOf(m.measured.lower, m.measured.upper, *m.measured.value);
        if (!margin || !std::isfinite(*margin)) continue;
        const qint64 groupKey = a.byDay ? dayKey : runKey;
        if (groupKey != a.groupKey) {
            a.closeGroup();
            // Recomputed rather than reusing groupKey: closeGroup may just have switched to days,
            // and the new group must then be keyed by day.
            a.groupKey = a.byDay ? dayKey : runKey;
        }
        a.margins << *margin;
        a.timeSum += time;
    }
}

// Each series is rated and moved out, then the state is replaced, so passCount and model read 0
// and empty afterwards and the builder takes new passes afresh.
QList<TrendSeries> TrendBuilder::finish() {
    QList<TrendSeries> out;
    for (Accumulator& a : d->series) {
        rate(a);
        out << std::move(a.series);
    }
    d = std::make_unique<State>();
    std::stable_sort(out.begin(), out.end(), TrendRanksBefore);
    return out;
}

// Failing series with a margin come before those without, the most negative first (-0.2 before
// -0.05); equal margins fall through to the outlook. Then series with an outlook, smallest first;
// series without limits have neither and end in test and port order.
bool TrendRanksBefore(const TrendSeries& a, const TrendSeries& b) {
    const bool failingA = a.status == TrendStatus::FailingNow;
    const bool failingB = b.status == TrendStatus::FailingNow;
    if (failingA != failingB) return failingA;
    if (failingA && a.margin.has_value() != b.margin.has_value()) return a.margin.has_value();
    if (failingA && a.margin && *a.margin != *b.margin) return *a.margin < *b.margin;
    if (a.outlook.has_value() != b.outlook.has_value()) return a.outlook.has_value();
    if (a.outlook && *a.outlook != *b.outlook) return *a.outlook < *b.outlook;
    return std::tie(a.testIndex, a.port) < std::tie(b.testIndex, b.port);
}

QList<TrendSeries> BuildTrends(const QList<PassRecord>& passes) {
    // Pointers spare copying records; they point into passes, which outlives the builder here.
    QList<const PassRecord*> ordered;
    for (const PassRecord& p : passes) ordered << &p;
    // Stable, so passes with equal start times keep their list order.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const PassRecord* a, const PassRecord* b) { return a->started < b->started; });
    TrendBuilder builder;
    for (const PassRecord* p : ordered) builder.add(*p);
    return builder.finish();
}

QString TrendStatusText(const TrendSeries& t) {
    switch (t.status) {
        case TrendStatus::FailingNow: return QStringLiteral("failing now");
        case TrendStatus::Drifting: {
            QString text = QStringLiteral("drifting toward ") + ShownNumber(nearestLimit(t));
            if (!t.unit.isEmpty()) text += QLatin1Char(' ') + t.unit;
            return text;
        }
        case TrendStatus::Steady: return QStringLiteral("steady");
        case TrendStatus::MovingAway: return QStringLiteral("moving away");
        case TrendStatus::NoLimits: return QStringLiteral("no limits");
    }
    // Reached only for a value outside the enum's names.
    return {};
}

QString TrendRankingText() {
    return QStringLiteral(
        "Failing now first, then closest to its limit: the margin left now, less what its drift "
        "over the time shown would take away over as long again.");
}

QString PassCount(int passes) {
    return passes == 1 ? QStringLiteral("1 pass") : QStringLiteral("%1 passes").arg(passes);
}

QStringList TrendRow(const TrendSeries& t) {
    const QString value = t.lastValue ? ShownNumber(*t.lastValue) : QStringLiteral("no value");
    // Percent of the scale, rounded: 0.354 shows as "35%", a failing -0.2 as "-20%".
    const QString margin =
        t.margin ? QString::number(qRound(*t.margin * 100)) + QLatin1Char('%') : QStringLiteral("-");
    QString status = TrendStatusText(t);
    // Two or more groups name what the fit used, e.g. "(5 runs over 5 passes)"; otherwise only the
    // pass count.
    if (t.groups >= 2) {
        status += QStringLiteral(" (%1 %2 over %3)")
                      .arg(t.groups)
                      .arg(t.groupedByDay ? QStringLiteral("days") : QStringLiteral("runs"))
                      .arg(PassCount(t.passes));
    } else {
        status += QStringLiteral(" (%1)").arg(PassCount(t.passes));
    }
    return {t.description, value, limitText(t), margin, status};
}

QString TrendTable(const QList<TrendSeries>& trends, const QString& instrument, int passes) {
    QStringList rows;
    rows << QStringLiteral("%1: %2").arg(instrument, PassCount(passes));
    rows << TrendRankingText();
    // At least 11, the length of the "Measurement" heading, else the longest description.
    qsizetype width = 11;
    for (const TrendSeries& t : trends) width = std::max(width, t.description.size());
    const auto row = [&](const QString& a, const QString& b, const QString& c, const QString& d,
                         const QString& e) {
        // The other columns have fixed widths; trimmed removes whitespace at both ends of the
        // joined line.
        return (a.leftJustified(width) + QLatin1String("  ") + b.rightJustified(10) +
                QLatin1String("  ") + c.leftJustified(20) + QLatin1String("  ") +
                d.rightJustified(6) + QLatin1String("  ") + e)
            .trimmed();
    };
    rows << row(QStringLiteral("Measurement"), QStringLiteral("Last value"), QStringLiteral("Limit"),
                QStringLiteral("Margin"), QStringLiteral("Ranked as"));
    for (const TrendSeries& t : trends) {
        const QStringList cells = TrendRow(t);
        rows << row(cells[0], cells[1], cells[2], cells[3], cells[4]);
    }
    return rows.join(QLatin1Char('\n'));
}

QString TrendSerial(const QList<PassRecord>& passes, const QString& wanted) {
    // A given serial is returned even if no pass carries it.
    if (!wanted.isEmpty()) return wanted;
    const PassRecord* latest = nullptr;
    for (const PassRecord& p : passes)
        if (!latest || p.started >= latest->started) latest = &p;
    return latest ? latest->serial : QString();
}

}  // namespace marlix
