#pragma once

// Trends of the recorded measurements of one instrument: each
// measurement's values over the passes, and a ranking that puts the one
// walking toward a limit first, before it fails.

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

#include "reports/history_record.h"

namespace marlix {

struct TrendPoint {
    QDateTime when;
    double value = 0;
    bool passed = true;
};

struct TrendSeries {
    int testIndex = 0;
    int port = 0;
    QString description, unit;
    std::optional<double> lower, upper;  // as the latest pass compared them
    QList<TrendPoint> points;            // in time order
    // Distance of the last value to its nearest limit as a fraction of the
    // limits' scale: 1 far away, 0 on the limit, below 0 failing.
    std::optional<double> margin;
    // The margin the recent passes head for: the smallest recent margin less
    // what the recent trend would lose over as many passes again. Ranks.
    std::optional<double> outlook;
    int direction = 0;  // -1 toward the nearest limit, +1 away from it, 0 steady
};

// How many of the last passes "recent" means.
inline constexpr int kRecentPasses = 5;

// One series per measurement (test, port and description) of the passes
// given, ranked: smallest outlook first; measurements without limits or
// without values last, in test order.
QList<TrendSeries> BuildTrends(const QList<PassRecord>& passes);

// The ranking as a text table: measurement, last value, limit, margin,
// direction of the last passes.
QString TrendTable(const QList<TrendSeries>& trends);

// The serial whose trend to show: `wanted` when given, else the one of the
// most recent pass.
QString TrendSerial(const QList<PassRecord>& passes, const QString& wanted);

}  // namespace marlix
