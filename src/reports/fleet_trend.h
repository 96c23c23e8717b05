#pragma once

// The fleet's trends: every instrument (model and serial) of a history
// database ranked by its measurement nearest to failing, so the ones
// drifting toward a limit, and those failing now, come first.

#include <QDateTime>
#include <QList>
#include <QString>

#include "reports/trend.h"

namespace marlix {

class HistoryStore;

struct InstrumentTrend {
    QString model, serial;
    int passes = 0;
    TrendSeries worst;  // its first series as the ranking orders them
    int failing = 0, drifting = 0;  // how many of its series are so
};

// The instruments with passes since `since`, each read on its own, one
// pass at a time, ranked by their worst series. *error gets what could not
// be read.
QList<InstrumentTrend> BuildFleetTrends(HistoryStore& store, const QDateTime& since, QString* error);

// The ranking as a text table under `heading`: instrument, its worst
// measurement and what it came to.
QString FleetTrendTable(const QList<InstrumentTrend>& instruments, const QString& heading);

}  // namespace marlix
