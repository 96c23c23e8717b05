/*
 * Reads stored passes in start order without loading a whole history. PassCursor pages one store's
 * matching passes in batches of kBatch, keyed on (started, id) rather than an offset. It then
 * loads the whole batch's measurements in one query and hands the passes out one at a time, each
 * with its notes from ReadNotes. LatestSerial asks each file for its latest pass. ForEachPass
 * keeps one head pass per file and always visits the earliest head, merging the files. timeValue
 * and readTime reconcile SQLite's text times with a server's time values.
 */
#include "reports/history_cursor.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include "reports/history_notes.h"
#include "reports/history_store.h"

namespace marlix {

namespace {

// Pass rows read at once: enough to make the round trips cheap, few enough
// that a history of years reads in the memory of a day.
constexpr int kBatch = 100;

// The local file keeps times as ISO 8601 text in UTC, which sorts as text;
// a server keeps them as times.
QVariant timeValue(const QSqlDatabase& db, const QDateTime& t) {
    // The conversion goes through the epoch count, so the text is always UTC and compares
    // correctly as text against the stored times.
    if (db.driverName() == QLatin1String("QSQLITE"))
        return QDateTime::fromMSecsSinceEpoch(t.toMSecsSinceEpoch(), Qt::UTC).toString(Qt::ISODateWithMs);
    return t.toUTC();
}

QDateTime readTime(const QVariant& v) {
    if (v.isNull()) return {};
    // A server driver hands back a QDateTime, while a local file hands back ISO text; a NULL gives
    // an invalid time.
    if (v.metaType().id() == QMetaType::QDateTime) return v.toDateTime().toUTC();
    return QDateTime::fromString(v.toString(), Qt::ISODateWithMs);
}

}  // namespace

PassCursor::PassCursor(HistoryStore& store, const PassFilter& filter) : store_(store), filter_(filter) {}

PassCursor::~PassCursor() = default;

bool PassCursor::fetchBatch() {
    // Passing false reuses the store's connection as it is; it is not opened again here.
    const QSqlDatabase db = QSqlDatabase::database(store_.connectionName(), false);
    QStringList where;
    QVariantList values;
    if (!filter_.serial.isEmpty()) {
        where << QStringLiteral("serial = ?");
        values << filter_.serial;
    }
    if (!filter_.model.isEmpty()) {
        where << QStringLiteral("model = ?");
        values << filter_.model;
    }
    if (filter_.since.isValid()) {
        where << QStringLiteral("started >= ?");
        values << timeValue(db, filter_.since);
    }
    // Carries on after the last pass of the batch before: no offset to
    // count through, and a pass written meanwhile changes nothing read.
    if (!batch_.isEmpty()) {
        // Example: if the last batch ended with a pass started at t and id "b", the next batch
        // takes passes started after t, or started at t with an id after "b". Passes sharing a
        // start time are then neither repeated nor skipped.
        const QVariant started = timeValue(db, last_.started);
        // The first condition alone lets an index on the start time begin
        // where the last batch ended.
        where << QStringLiteral("started >= ?") << QStringLiteral("(started > ? OR (started = ? AND id > ?))");
        values << started << started << started << last_.id;
    }
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT id, model, serial, firmware, options, program_version, host, "
                             "started, ended, loop_number, archive, verdict FROM marlix_pass") +
              (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "))) +
              QStringLiteral(" ORDER BY started, id LIMIT %1").arg(kBatch));
    // Values are bound in the same order their conditions were appended to `where`, which the
    // positional '?' marks require.
    for (const QVariant& v : values) q.addBindValue(v);
    if (!q.exec()) {
        error_ = q.lastError().text();
        return false;
    }
    QList<PassRecord> batch;
    while (q.next()) batch << ReadPassRow(q);
    q.finish();
    // A short batch means nothing is left, so next() does not query again. A final batch of
    // exactly kBatch rows costs one more query that returns nothing.
    if (batch.size() < kBatch) exhausted_ = true;
    if (!batch.isEmpty()) {
        last_.started = batch.last().started;
        last_.id = batch.last().id;
    }
    // Replaces the batch already handed out and starts reading it from the first pass.
    batch_ = batch;
    at_ = 0;
    return true;
}

bool PassCursor::next(PassRecord* pass) {
    if (at_ >= batch_.size()) {
        // An exhausted cursor or an empty new batch ends the reading without an error. A failed
        // query ends it with error_ set.
        if (exhausted_ || !fetchBatch() || batch_.isEmpty() || !fetchMeasurements()) return false;
    }
    *pass = std::move(batch_[at_++]);
    // Notes are read after the measurements are attached, because ReadNotes looks at them to
    // decide whether failure texts are needed.
    ReadNotes(store_, pass);
    return true;
}

// The measurements of the whole batch in one query: one round trip to a
// server per batch, not per pass.
bool PassCursor::fetchMeasurements() {
    QSqlQuery q(QSqlDatabase::database(store_.connectionName(), false));
    q.setForwardOnly(true);
    // One mark per pass: a batch of three gives "?,?,?". next() only calls this for a non-empty
    // batch.
    const QString marks = QStringLiteral("?,").repeated(batch_.size()).chopped(1);
    q.prepare(QStringLiteral("SELECT pass_id, test_index, test_name, port, description, value, unit, "
                             "lower_limit, upper_limit, passed, recorded, sequence FROM marlix_measurement "
                             "WHERE pass_id IN (%1) ORDER BY pass_id, sequence")
                  .arg(marks));
    // Maps each pass id to its position in batch_, so measurement rows can be routed to their
    // pass.
    QHash<QString, qsizetype> index;
    for (qsizetype i = 0; i < batch_.size(); ++i) {
        q.addBindValue(batch_[i].id);
        index.insert(batch_[i].id, i);
    }
    if (!q.exec()) {
        error_ = q.lastError().text();
        return false;
    }
    qsizetype at = -1;
    QString current;
    while (q.next()) {
        const QString id = q.value(0).toString();
        // Rows arrive ordered by pass_id, so the lookup runs once per run of rows with the same
        // id. Rows whose id is not in the batch are skipped.
        if (at < 0 || id != current) {
            current = id;
            at = index.value(id, -1);
            if (at < 0) continue;
        }
        MeasurementRecord m = ReadMeasurementColumns(q, 1);
        // The sequence is column 11, after the ten columns ReadMeasurementColumns reads from
        // column 1.
        m.sequence = q.value(11).toInt();
        batch_[at].measurements << m;
    }
    return true;
}

QString LatestSerial(const QStringList& files, QString* error) {
    QDateTime latest;
    QString serial;
    for (const QString& file : files) {
        QString why;
        // Each file is opened for this one query and closed when `store` goes out of scope at the
        // end of the iteration.
        const auto store = HistoryStore::openReadOnly(file, &why);
        if (!store) {
            *error += QStringLiteral("Cannot read \"%1\": %2\n").arg(file, why);
            continue;
        }
        QSqlQuery q(QSqlDatabase::database(store->connectionName(), false));
        q.setForwardOnly(true);
        if (!q.exec(QStringLiteral("SELECT started, serial FROM marlix_pass ORDER BY started DESC, id DESC "
                                   "LIMIT 1"))) {
            *error += QStringLiteral("Cannot read \"%1\": %2\n").arg(file, q.lastError().text());
            continue;
        }
        if (!q.next()) continue;
        const QDateTime started = readTime(q.value(0));
        // The first file with a pass sets the serial. After that, a file whose latest pass started
        // at or after the one held replaces it, so on equal times the later file in the list wins.
        if (serial.isEmpty() || started >= latest) {
            latest = started;
            serial = q.value(1).toString();
        }
    }
    return serial;
}

void ForEachPass(const QStringList& files, const PassFilter& filter,
                 const std::function<bool(const PassRecord&)>& visit, QString* error) {
    struct Source {
        std::unique_ptr<HistoryStore> store;
        std::unique_ptr<PassCursor> cursor;
        QString file;
        PassRecord head;
        bool live = false;
    };
    std::vector<Source> sources;
    // A false from next() with an empty error() is the ordinary end of a file; only a real error
    // is added to *error.
    const auto advance = [&](Source& s) {
        s.live = s.cursor->next(&s.head);
        if (!s.live && !s.cursor->error().isEmpty())
            *error += QStringLiteral("Cannot read \"%1\": %2\n").arg(s.file, s.cursor->error());
    };
    for (const QString& file : files) {
        Source s;
        QString why;
        s.store = HistoryStore::openReadOnly(file, &why);
        if (!s.store) {
            *error += QStringLiteral("Cannot read \"%1\": %2\n").arg(file, why);
            continue;
        }
        s.file = file;
        s.cursor = std::make_unique<PassCursor>(*s.store, filter);
        advance(s);
        // Moving the Source moves only the unique_ptr, so the HistoryStore the cursor refers to
        // keeps its address.
        sources.push_back(std::move(s));
    }
    for (;;) {
        Source* first = nullptr;
        for (Source& s : sources)
            if (s.live && (!first || s.head.started < first->head.started)) first = &s;
        if (!first) return;
        // Returning from here destroys every Source, which closes each store's connection.
        if (!visit(first->head)) return;
        advance(*first);
    }
}

}  // namespace marlix
