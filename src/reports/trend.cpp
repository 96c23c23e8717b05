#include "reports/trend.h"

#include <QHash>
#include <QLocale>
#include <algorithm>
#include <cmath>
#include <tuple>

namespace marlix {

namespace {

// The scale a margin is measured in: half the window between two limits,
// else the size of the one limit (1 for a limit of 0).
double limitScale(const TrendSeries& t) {
    if (t.lower && t.upper) return std::max((*t.upper - *t.lower) / 2, 1e-12);
    const double limit = t.lower ? *t.lower : *t.upper;
    return std::fabs(limit) > 1e-12 ? std::fabs(limit) : 1.0;
}

std::optional<double> marginOf(const TrendSeries& t, double value) {
    if (!t.lower && !t.upper) return std::nullopt;
    double distance = INFINITY;
    if (t.lower) distance = std::min(distance, value - *t.lower);
    if (t.upper) distance = std::min(distance, *t.upper - value);
    return distance / limitScale(t);
}

// Least-squares slope of margins against their position.
double slope(const QList<double>& y) {
    const qsizetype n = y.size();
    if (n < 2) return 0;
    double mx = (n - 1) / 2.0, my = 0;
    for (double v : y) my += v;
    my /= double(n);
    double sxy = 0, sxx = 0;
    for (qsizetype i = 0; i < n; ++i) {
        sxy += (double(i) - mx) * (y[i] - my);
        sxx += (double(i) - mx) * (double(i) - mx);
    }
    return sxy / sxx;
}

void rate(TrendSeries& t) {
    if (t.points.isEmpty()) return;
    t.margin = marginOf(t, t.points.last().value);
    if (!t.margin) return;
    QList<double> recent;
    const qsizetype from = std::max<qsizetype>(0, t.points.size() - kRecentPasses);
    for (qsizetype i = from; i < t.points.size(); ++i) recent << *marginOf(t, t.points[i].value);
    const double s = slope(recent);
    const double smallest = *std::min_element(recent.begin(), recent.end());
    t.outlook = smallest - std::max(0.0, -s) * double(recent.size());
    // Steady unless the recent passes moved by more than 1% of the scale.
    const double moved = s * double(recent.size() - 1);
    t.direction = moved < -0.01 ? -1 : moved > 0.01 ? 1 : 0;
}

QString number(double v) { return QLocale::c().toString(v, 'g', 6); }

}  // namespace

QList<TrendSeries> BuildTrends(const QList<PassRecord>& passes) {
    QList<TrendSeries> out;
    QHash<QString, qsizetype> index;
    QList<const PassRecord*> ordered;
    for (const PassRecord& p : passes) ordered << &p;
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const PassRecord* a, const PassRecord* b) { return a->started < b->started; });
    for (const PassRecord* p : ordered) {
        for (const MeasurementRecord& m : p->measurements) {
            if (!m.measured.value) continue;
            const QString key = QStringLiteral("%1/%2/%3").arg(m.testIndex).arg(m.port).arg(
                m.measured.description);
            auto it = index.find(key);
            if (it == index.end()) {
                TrendSeries t;
                t.testIndex = m.testIndex;
                t.port = m.port;
                t.description = m.measured.description;
                t.unit = m.measured.unit;
                it = index.insert(key, out.size());
                out << t;
            }
            TrendSeries& t = out[*it];
            t.lower = m.measured.lower;
            t.upper = m.measured.upper;
            t.points << TrendPoint{p->started, *m.measured.value, m.passed};
        }
    }
    for (TrendSeries& t : out) rate(t);
    std::stable_sort(out.begin(), out.end(), [](const TrendSeries& a, const TrendSeries& b) {
        if (a.outlook.has_value() != b.outlook.has_value()) return a.outlook.has_value();
        if (a.outlook && *a.outlook != *b.outlook) return *a.outlook < *b.outlook;
        return std::tie(a.testIndex, a.port) < std::tie(b.testIndex, b.port);
    });
    return out;
}

QString TrendTable(const QList<TrendSeries>& trends) {
    QStringList rows;
    qsizetype width = 11;
    for (const TrendSeries& t : trends) width = std::max(width, t.description.size());
    const auto row = [&](const QString& a, const QString& b, const QString& c, const QString& d,
                         const QString& e) {
        return a.leftJustified(width) + QLatin1String("  ") + b.rightJustified(12) +
               QLatin1String("  ") + c.leftJustified(24) + QLatin1String("  ") +
               d.rightJustified(7) + QLatin1String("  ") + e;
    };
    rows << row(QStringLiteral("Measurement"), QStringLiteral("Last value"),
                QStringLiteral("Limit"), QStringLiteral("Margin"), QStringLiteral("Last passes"));
    for (const TrendSeries& t : trends) {
        if (t.points.isEmpty()) continue;
        QString limit;
        if (t.lower && t.upper) {
            limit = number(*t.lower) + QStringLiteral(" to ") + number(*t.upper);
        } else if (t.lower) {
            limit = QStringLiteral(">= ") + number(*t.lower);
        } else if (t.upper) {
            limit = QStringLiteral("<= ") + number(*t.upper);
        } else {
            limit = QStringLiteral("none");
        }
        if (!t.unit.isEmpty() && (t.lower || t.upper)) limit += QLatin1Char(' ') + t.unit;
        const QString margin = t.margin ? QString::number(qRound(*t.margin * 100)) + QLatin1Char('%')
                                        : QStringLiteral("-");
        const int n = int(std::min<qsizetype>(t.points.size(), kRecentPasses));
        QString direction = !t.margin          ? QStringLiteral("-")
                            : t.direction < 0  ? QStringLiteral("toward limit")
                            : t.direction > 0  ? QStringLiteral("away from limit")
                                               : QStringLiteral("steady");
        if (t.margin) direction += QStringLiteral(" (%1 passes)").arg(n);
        rows << row(t.description, number(t.points.last().value), limit, margin, direction);
    }
    return rows.join(QLatin1Char('\n'));
}

QString TrendSerial(const QList<PassRecord>& passes, const QString& wanted) {
    if (!wanted.isEmpty()) return wanted;
    const PassRecord* latest = nullptr;
    for (const PassRecord& p : passes)
        if (!latest || p.started >= latest->started) latest = &p;
    return latest ? latest->serial : QString();
}

}  // namespace marlix
