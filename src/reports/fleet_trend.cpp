/*
 * Builds a ranking of the instruments in a history database by their trends. One query lists the
 * distinct model and serial pairs that have passes since a given time. Each instrument's passes
 * are then streamed through PassCursor into a TrendBuilder. Instruments that yield no series are
 * left out, and the rest are stable-sorted by their worst series. FleetTrendTable lays them out as
 * seven padded columns. Read errors are gathered in *error, one per line, without stopping the
 * other instruments.
 */
#include "reports/fleet_trend.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <algorithm>

#include "reports/history_cursor.h"
#include "reports/history_store.h"

namespace marlix {

namespace {

// For SQLite the bound time is ISO text in UTC with milliseconds. Other drivers get a UTC
// QDateTime.
QVariant timeValue(const QSqlDatabase& db, const QDateTime& t) {
    if (db.driverName() == QLatin1String("QSQLITE"))
        return QDateTime::fromMSecsSinceEpoch(t.toMSecsSinceEpoch(), Qt::UTC).toString(Qt::ISODateWithMs);
    return t.toUTC();
}

}  // namespace

QList<InstrumentTrend> BuildFleetTrends(HistoryStore& store, const QDateTime& since, QString* error) {
    QList<InstrumentTrend> out;
    QList<std::pair<QString, QString>> instruments;
    {
        const QSqlDatabase db = QSqlDatabase::database(store.connectionName(), false);
        QSqlQuery q(db);
        q.setForwardOnly(true);
        q.prepare(QStringLiteral("SELECT DISTINCT model, serial FROM marlix_pass WHERE started >= ? "
                                 "ORDER BY model, serial"));
        q.addBindValue(timeValue(db, since));
        // If the list itself cannot be read, the result is empty.
        if (!q.exec()) {
            *error += q.lastError().text() + QLatin1Char('\n');
            return out;
        }
        while (q.next()) instruments << std::make_pair(q.value(0).toString(), q.value(1).toString());
    }
    for (const auto& [model, serial] : instruments) {
        PassFilter filter;
        filter.model = model;
        filter.serial = serial;
        filter.since = since;
        PassCursor cursor(store, filter);
        TrendBuilder builder;
        PassRecord pass;
        while (cursor.next(&pass)) builder.add(pass);
        // A cursor error is noted, but the instrument is still ranked from the passes read before
        // it.
        if (!cursor.error().isEmpty()) *error += cursor.error() + QLatin1Char('\n');
        InstrumentTrend row;
        row.model = model;
        row.serial = serial;
        row.passes = builder.passCount();
        const QList<TrendSeries> series = builder.finish();
        // An instrument whose passes give no series is left out of the ranking, even when `passes`
        // is above 0.
        if (series.isEmpty()) continue;
        row.worst = series.first();
        for (const TrendSeries& t : series) {
            row.failing += t.status == TrendStatus::FailingNow ? 1 : 0;
            row.drifting += t.status == TrendStatus::Drifting ? 1 : 0;
        }
        out << row;
    }
    // A stable sort, so instruments whose worst series rank equal keep their model and serial
    // order.
    std::stable_sort(out.begin(), out.end(), [](const InstrumentTrend& a, const InstrumentTrend& b) {
        return TrendRanksBefore(a.worst, b.worst);
    });
    return out;
}

QString FleetTrendTable(const QList<InstrumentTrend>& instruments, const QString& heading) {
    QStringList rows{heading, TrendRankingText()};
    QList<QStringList> cells;
    cells << QStringList{QStringLiteral("Instrument"), QStringLiteral("Nearest to failing"),
                         QStringLiteral("Last value"), QStringLiteral("Limit"), QStringLiteral("Margin"),
                         QStringLiteral("Ranked as"), QStringLiteral("Failing, drifting")};
    for (const InstrumentTrend& i : instruments) {
        const QStringList t = TrendRow(i.worst);
        cells << QStringList{i.model + QLatin1Char(' ') + i.serial, t[0], t[1], t[2], t[3], t[4],
                             QStringLiteral("%1, %2").arg(i.failing).arg(i.drifting)};
    }
    // Each column is as wide as its longest cell, the heading row included.
    QList<qsizetype> width(7, 0);
    for (const QStringList& c : cells)
        for (int k = 0; k < 7; ++k) width[k] = std::max(width[k], c[k].size());
    for (const QStringList& c : cells) {
        QString line;
        for (int k = 0; k < 7; ++k) {
            // The last value and margin columns are right-aligned so their digits line up. The
            // other columns are left-aligned.
            const bool number = k == 2 || k == 4;
            line += (number ? c[k].rightJustified(width[k]) : c[k].leftJustified(width[k])) +
                    QLatin1String("  ");
        }
        // Trimming removes the padding and separator after the last column.
        rows << line.trimmed();
    }
    return rows.join(QLatin1Char('\n'));
}

}  // namespace marlix
