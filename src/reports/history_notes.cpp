/*
 * Keeps two side tables in a history store. marlix_pass_end records how a pass without a verdict
 * ended, and marlix_failure_text records the text a failing line gave when it read no value. Each
 * Put creates its table if it is missing, then uses INSERT OR REPLACE, so a second write with the
 * same key replaces the first. ReadNotes checks once per connection name which of the tables
 * exist, then fills a read-back pass's outcome, reason and failure texts from them.
 */
#include "reports/history_notes.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include "reports/history_store.h"

namespace marlix {

namespace {

const QString kPassEnd = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS marlix_pass_end (pass_id TEXT PRIMARY KEY, outcome TEXT, reason TEXT)");
// A test reports each line once per port in a pass: test, port and
// description find it.
const QString kFailureText = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS marlix_failure_text (pass_id TEXT NOT NULL, test_index INTEGER, "
    "port INTEGER, description TEXT, text TEXT, PRIMARY KEY (pass_id, test_index, port, description))");

// The CREATE runs first, so the insert always finds its table. A failed prepare shows up as the
// exec failing, and the result is false in either case.
bool run(HistoryStore& store, const QString& create, const QString& sql, const QVariantList& values) {
    QSqlQuery q(QSqlDatabase::database(store.connectionName(), false));
    if (!q.exec(create)) return false;
    q.prepare(sql);
    for (const QVariant& v : values) q.addBindValue(v);
    return q.exec();
}

}  // namespace

bool PutPassEnd(HistoryStore& store, const QString& passId, const QString& outcome, const QString& reason) {
    // pass_id is the primary key, so a later end for the same pass replaces the earlier one.
    return run(store, kPassEnd,
               QStringLiteral("INSERT OR REPLACE INTO marlix_pass_end (pass_id, outcome, reason) VALUES (?, ?, ?)"),
               {passId, outcome, reason});
}

bool PutFailureText(HistoryStore& store, const QString& passId, const MeasurementRecord& m,
                    const QString& text) {
    return run(store, kFailureText,
               QStringLiteral("INSERT OR REPLACE INTO marlix_failure_text (pass_id, test_index, port, "
                              "description, text) VALUES (?, ?, ?, ?, ?)"),
               {passId, m.testIndex, m.port, m.measured.description, text});
}

void ReadNotes(HistoryStore& store, PassRecord* pass) {
    const QSqlDatabase db = QSqlDatabase::database(store.connectionName(), false);
    // Only a local file keeps them; most passes have none, so the tables'
    // presence is asked once per connection.
    static thread_local QHash<QString, std::pair<bool, bool>> present;
    // The cache is per thread and keyed by connection name. HistoryStore gives each opened
    // connection a fresh name, so a new store is always checked.
    auto it = present.find(store.connectionName());
    if (it == present.end()) {
        const QStringList tables = db.tables();
        it = present.insert(store.connectionName(),
                            {tables.contains(QStringLiteral("marlix_pass_end")),
                             tables.contains(QStringLiteral("marlix_failure_text"))});
    }
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // Only a pass without a verdict is looked up; a verdict already says how the pass ended.
    if (it->first && pass->verdict.isEmpty()) {
        q.prepare(QStringLiteral("SELECT outcome, reason FROM marlix_pass_end WHERE pass_id = ?"));
        q.addBindValue(pass->id);
        if (q.exec() && q.next()) {
            pass->outcome = q.value(0).toString();
            pass->reason = q.value(1).toString();
        }
    }
    if (!it->second) return;
    bool any = false;
    // The query runs only when some measurement failed without a value, the only case failureOf
    // shows a text for.
    for (const MeasurementRecord& m : pass->measurements) any = any || (!m.passed && !m.measured.value);
    if (!any) return;
    q.prepare(QStringLiteral("SELECT test_index, port, description, text FROM marlix_failure_text WHERE pass_id = ?"));
    q.addBindValue(pass->id);
    if (!q.exec()) return;
    while (q.next()) {
        for (MeasurementRecord& m : pass->measurements) {
            // A row is matched to each measurement with the same test, port and description, which
            // together are the table's key within a pass.
            if (m.testIndex == q.value(0).toInt() && m.port == q.value(1).toInt() &&
                m.measured.description == q.value(2).toString())
                m.failure = q.value(3).toString();
        }
    }
}

}  // namespace marlix
