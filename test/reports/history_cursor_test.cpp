// Reading a history a batch at a time: every pass once, in start order,
// across batches, passes that started in the same millisecond, and files.

#include <gtest/gtest.h>

#include <QSet>
#include <QTemporaryDir>

#include "reports/history_cursor.h"
#include "reports/history_store.h"

using namespace marlix;

TEST(HistoryCursor, EveryPassOnceInStartOrderAcrossBatchesAndFiles) {
    QTemporaryDir dir;
    const QDateTime start(QDate(2026, 11, 1), QTime(9, 0), Qt::UTC);
    const QStringList files{dir.path() + "/a.db", dir.path() + "/b.db"};
    int written = 0;
    for (int f = 0; f < 2; ++f) {
        QString error;
        const auto store = HistoryStore::openLocal(files[f], &error);
        ASSERT_TRUE(store) << error.toStdString();
        ASSERT_TRUE(store->transaction());
        for (int i = 0; i < 250; ++i) {
            PassRecord p;
            p.id = QStringLiteral("%1-%2").arg(f).arg(i, 3, 10, QLatin1Char('0'));
            p.serial = f ? "B" : "A";
            // File a: 130 passes in one millisecond, then one a minute; file b in between.
            p.started = i < 130 ? start : start.addSecs(60 * i + 30 * f);
            ASSERT_TRUE(store->putPass(p, false));
            MeasurementRecord m;
            m.measured = {"Phase lock", double(i), "dBm"};
            m.passed = true;
            ASSERT_TRUE(store->putMeasurement(p.id, 1, m));
            ++written;
        }
        ASSERT_TRUE(store->commit());
    }
    QString error;
    QStringList ids;
    QDateTime previous;
    bool ordered = true, measured = true;
    ForEachPass(files, {}, [&](const PassRecord& p) {
        ids << p.id;
        ordered = ordered && (!previous.isValid() || previous <= p.started);
        previous = p.started;
        measured = measured && p.measurements.size() == 1 &&
                   p.measurements[0].measured.value == p.id.mid(2).toInt();
        return true;
    }, &error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(ids.size(), written);
    EXPECT_EQ(QSet<QString>(ids.begin(), ids.end()).size(), written);
    EXPECT_TRUE(ordered);
    EXPECT_TRUE(measured);

    // One instrument since a time.
    PassFilter filter;
    filter.serial = "B";
    filter.since = start.addSecs(60 * 200);
    int count = 0;
    ForEachPass(files, filter, [&](const PassRecord& p) {
        count += p.serial == "B" && p.started >= filter.since ? 1 : 0;
        return true;
    }, &error);
    EXPECT_EQ(count, 50);
}
