/*
 * Wraps one named Qt SQL connection, either a local SQLite file or, with fleet_ set, a server, and
 * does the history's schema setup, writes and reads on it. Writes go through prepared(), which
 * keeps one QSqlQuery per Statement, and run(). Both report errors through failed(), which sets
 * error_ and permission_. Values are normalised on the way in (times as UTC text, empty text
 * versus NULL, flags as integers or booleans) and on the way out by ReadPassRow and
 * ReadMeasurementColumns, which the cursor also uses. sendPass writes a pass and its measurements
 * in one transaction.
 */
#include "reports/history_store.h"

#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QUuid>
#include <QVariant>

namespace marlix {

namespace {

// The local file: times are UTC in ISO 8601, so they sort as text and read
// back alike everywhere.
QStringList localSchema() {
    // The sent column starts at 0 for every pass and is read by unsentPassIds and sendablePassIds.
    // The index on (serial, started) serves reading one instrument in start order.
    return {
        QStringLiteral("CREATE TABLE IF NOT EXISTS marlix_pass ("
                       "id TEXT PRIMARY KEY, model TEXT, serial TEXT, firmware TEXT, options TEXT, "
                       "program_version TEXT, host TEXT, started TEXT, ended TEXT, "
                       "loop_number INTEGER, archive TEXT, verdict TEXT, "
                       "sent INTEGER NOT NULL DEFAULT 0)"),
        // WITHOUT ROWID: SQLite then keeps the rows in the tree of their key
        // alone, so a measurement's commit writes one page, not one for the
        // rows and another for the key. Files made before keep both and
        // work alike.
        QStringLiteral("CREATE TABLE IF NOT EXISTS marlix_measurement ("
                       "pass_id TEXT NOT NULL REFERENCES marlix_pass(id), sequence INTEGER NOT NULL, "
                       "test_index INTEGER, test_name TEXT, port INTEGER, description TEXT, "
                       "value DOUBLE PRECISION, unit TEXT, lower_limit DOUBLE PRECISION, "
                       "upper_limit DOUBLE PRECISION, passed INTEGER, recorded TEXT, "
                       "PRIMARY KEY (pass_id, sequence)) WITHOUT ROWID"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS marlix_pass_serial ON marlix_pass (serial, started)"),
    };
}

// Through the epoch count: converting a local time itself to UTC asks the
// time zone rules again, which costs more than the insert it belongs to.
QVariant timeText(const QDateTime& t) {
    // An invalid time binds a typed NULL, so the column stays empty rather than holding empty
    // text.
    if (!t.isValid()) return QVariant(QMetaType::fromType<QString>());
    // Example: 10:00 local time at UTC+2 is written as 08:00:00.000 with the UTC mark, whatever
    // the zone of the computer that wrote it.
    return QDateTime::fromMSecsSinceEpoch(t.toMSecsSinceEpoch(), Qt::UTC).toString(Qt::ISODateWithMs);
}

QDateTime readTime(const QVariant& v) {
    if (v.isNull()) return {};
    if (v.metaType() == QMetaType::fromType<QDateTime>()) return v.toDateTime().toUTC();
    return QDateTime::fromString(v.toString(), Qt::ISODateWithMs);
}

QVariant optionalNumber(const std::optional<double>& v) {
    // A missing value or limit binds NULL, and readNumber turns NULL back into nullopt, so an
    // unchecked side stays unchecked when read back.
    return v ? QVariant(*v) : QVariant(QMetaType::fromType<double>());
}

std::optional<double> readNumber(const QVariant& v) {
    if (v.isNull()) return std::nullopt;
    return v.toDouble();
}

// The local file keeps flags as integers, a server as booleans; a driver
// may hand either over as text.
bool readFlag(const QVariant& v) {
    if (v.metaType().id() == QMetaType::QString) {
        const QString s = v.toString();
        // "t" or "true", or any text that reads as a nonzero integer, counts as true; "f" or "0"
        // counts as false.
        return s == QLatin1String("t") || s == QLatin1String("true") || s.toInt() != 0;
    }
    return v.toBool();
}

// text() turns a null QString into '' so the column is never NULL. optionalText() does the reverse
// for empty text; putPass's coalesce on the verdict relies on an empty verdict arriving as NULL.
QVariant text(const QString& s) { return s.isNull() ? QVariant(QString(QLatin1String(""))) : QVariant(s); }
QVariant optionalText(const QString& s) {
    return s.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(s);
}

}  // namespace

HistoryStore::HistoryStore(const QString& connection, bool fleet) : connection_(connection), fleet_(fleet) {}

HistoryStore::~HistoryStore() {
    // Cached queries are released first, and the QSqlDatabase copy lives only inside the block.
    // removeDatabase then finds nothing still using the connection.
    for (auto& statement : statements_) statement.reset();
    {
        QSqlDatabase db = QSqlDatabase::database(connection_, false);
        if (db.isOpen()) db.close();
    }
    QSqlDatabase::removeDatabase(connection_);
}

void HistoryStore::failed(const QSqlError& e) {
    // The server's own words, without the driver's and the SQLSTATE code.
    static const QRegularExpression noise(QStringLiteral("^ERROR:\\s*|\\s*\\(\\w{0,5}\\)\\s*$"));
    // Falls back to the full error text when the database gave no text of its own.
    error_ = e.databaseText().trimmed().isEmpty() ? e.text().trimmed()
                                                  : e.databaseText().trimmed().remove(noise);
    // SQLSTATE class 42501: insufficient privilege.
    permission_ = fleet_ && e.nativeErrorCode() == QLatin1String("42501");
}

std::unique_ptr<HistoryStore> HistoryStore::openLocal(const QString& file, QString* error) {
    std::unique_ptr<HistoryStore> store(
        new HistoryStore(QStringLiteral("marlix-local-") + QUuid::createUuid().toString(), false));
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), store->connection_);
    db.setDatabaseName(file);
    // The file's connection waits up to 5000 ms on a file locked by another writer before failing.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!db.open()) {
        *error = db.lastError().text();
        // Returning nullptr destroys the store, and its destructor removes the connection just
        // added.
        return nullptr;
    }
    // Each measurement is committed on its own: the write-ahead log keeps a
    // commit when the program is killed, at a fraction of a full sync's cost.
    if (!store->setUp({QStringLiteral("PRAGMA synchronous=NORMAL"),
                       QStringLiteral("PRAGMA journal_mode=WAL"),
                       QStringLiteral("PRAGMA foreign_keys=ON"),
                       // The program only appends: a small page cache keeps a
                       // loop run of days at the memory of its first passes.
                       QStringLiteral("PRAGMA cache_size=-256")}) ||
        !store->createSchema(localSchema())) {
        *error = store->lastError();
        return nullptr;
    }
    return store;
}

std::unique_ptr<HistoryStore> HistoryStore::openReadOnly(const QString& file, QString* error) {
    // A file in write-ahead mode needs its shared-memory file beside it even
    // to be read; where that cannot be made (a read-only folder) the file is
    // read as it stands, as a copy no one writes to.
    for (const bool asItStands : {false, true}) {
        // Each attempt gets its own connection, and a failed one is removed when its store is
        // destroyed. When both attempts fail, *error holds the second attempt's message.
        std::unique_ptr<HistoryStore> store(
            new HistoryStore(QStringLiteral("marlix-read-") + QUuid::createUuid().toString(), false));
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), store->connection_);
        if (asItStands) {
            // The immutable flag needs SQLite's URI form, hence the encoded file URL and
            // QSQLITE_OPEN_URI.
            db.setDatabaseName(QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded) +
                               QStringLiteral("?immutable=1"));
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI"));
        } else {
            db.setDatabaseName(file);
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000"));
        }
        QSqlQuery q(db);
        // The count proves the file holds a pass table, not merely that it opens.
        if (db.open() && q.exec(QStringLiteral("SELECT count(*) FROM marlix_pass"))) return store;
        *error = (q.lastError().isValid() ? q.lastError() : db.lastError()).text();
    }
    return nullptr;
}

bool HistoryStore::setUp(const QStringList& statements) {
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    for (const QString& statement : statements) {
        if (!q.exec(statement)) {
            failed(q.lastError());
            return false;
        }
    }
    return true;
}

// In one transaction: one commit instead of one per table on a new file.
bool HistoryStore::createSchema(const QStringList& statements) {
    // A failed statement is rolled back so the file is left without a partial schema.
    if (!transaction()) return false;
    if (!setUp(statements)) {
        rollback();
        return false;
    }
    return commit();
}

bool HistoryStore::transaction() {
    QSqlDatabase db = QSqlDatabase::database(connection_, false);
    if (db.transaction()) return true;
    failed(db.lastError());
    return false;
}

bool HistoryStore::commit() {
    QSqlDatabase db = QSqlDatabase::database(connection_, false);
    if (db.commit()) return true;
    failed(db.lastError());
    // The rollback after a failed commit keeps the connection from staying inside the transaction.
    db.rollback();
    return false;
}

void HistoryStore::rollback() { QSqlDatabase::database(connection_, false).rollback(); }

QSqlQuery* HistoryStore::prepared(Statement which, const QString& sql) {
    // q is a reference into statements_, so assigning it caches the query. The sql text is used
    // only on the first call for each Statement.
    std::unique_ptr<QSqlQuery>& q = statements_[which];
    if (q) return q.get();
    q = std::make_unique<QSqlQuery>(QSqlDatabase::database(connection_, false));
    if (q->prepare(sql)) return q.get();
    failed(q->lastError());
    // A query that failed to prepare is not cached, so the next call prepares it again.
    q.reset();
    return nullptr;
}

bool HistoryStore::run(QSqlQuery& q) {
    if (q.exec()) return true;
    failed(q.lastError());
    return false;
}

bool HistoryStore::putPass(const PassRecord& p, bool sent) {
    // A pass sent again never takes back what the first sending brought.
    const QString keep = QStringLiteral(
        "ON CONFLICT (id) DO UPDATE SET ended = coalesce(excluded.ended, marlix_pass.ended), "
        "archive = coalesce(nullif(excluded.archive, ''), marlix_pass.archive), "
        "verdict = coalesce(excluded.verdict, marlix_pass.verdict)");
    QSqlQuery* q = prepared(
        PutPass,
        fleet_ ? QStringLiteral("INSERT INTO marlix_pass (id, model, serial, firmware, options, program_version, "
                                "host, started, ended, loop_number, archive, verdict) VALUES (CAST(? AS uuid), "
                                "?, ?, ?, ?, ?, ?, CAST(? AS timestamptz), CAST(? AS timestamptz), ?, ?, ?) ") + keep
               : QStringLiteral("INSERT INTO marlix_pass (id, model, serial, firmware, options, program_version, "
                                "host, started, ended, loop_number, archive, verdict, sent) "
                                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) ") + keep);
    if (!q) return false;
    q->bindValue(0, fleet_ ? FleetPassId(p.id) : p.id);
    q->bindValue(1, text(p.model));
    q->bindValue(2, text(p.serial));
    q->bindValue(3, text(p.firmware));
    q->bindValue(4, text(p.options));
    q->bindValue(5, text(p.programVersion));
    q->bindValue(6, text(p.host));
    q->bindValue(7, timeText(p.started));
    q->bindValue(8, timeText(p.ended));
    q->bindValue(9, p.loopNumber);
    q->bindValue(10, text(p.archive));
    q->bindValue(11, optionalText(p.verdict));
    // Only the local table has the sent column, bound as the thirteenth value.
    if (!fleet_) q->bindValue(12, sent ? 1 : 0);
    return run(*q);
}

bool HistoryStore::putMeasurement(const QString& passId, int sequence, const MeasurementRecord& m) {
    QSqlQuery* q = prepared(
        PutMeasurement,
        QStringLiteral("INSERT INTO marlix_measurement (pass_id, sequence, test_index, test_name, port, "
                       "description, value, unit, lower_limit, upper_limit, passed, recorded) VALUES ") +
            (fleet_ ? QStringLiteral("(CAST(? AS uuid), ?, ?, ?, ?, ?, ?, ?, ?, ?, CAST(? AS boolean), "
                                     "CAST(? AS timestamptz)) ")
                    : QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) ")) +
            QStringLiteral("ON CONFLICT (pass_id, sequence) DO NOTHING"));
    if (!q) return false;
    q->bindValue(0, fleet_ ? FleetPassId(passId) : passId);
    q->bindValue(1, sequence);
    q->bindValue(2, m.testIndex);
    q->bindValue(3, text(m.testName));
    q->bindValue(4, m.port);
    q->bindValue(5, text(m.measured.description));
    q->bindValue(6, optionalNumber(m.measured.value));
    q->bindValue(7, text(m.measured.unit));
    q->bindValue(8, optionalNumber(m.measured.lower));
    q->bindValue(9, optionalNumber(m.measured.upper));
    if (fleet_)
        q->bindValue(10, m.passed ? QStringLiteral("true") : QStringLiteral("false"));
    else
        q->bindValue(10, m.passed ? 1 : 0);
    q->bindValue(11, timeText(m.recorded));
    return run(*q);
}

bool HistoryStore::finishPass(const QString& passId, const QString& verdict, const QDateTime& ended) {
    QSqlQuery* q =
        prepared(FinishPass, QStringLiteral("UPDATE marlix_pass SET verdict = ?, ended = ? WHERE id = ?"));
    if (!q) return false;
    q->bindValue(0, verdict);
    q->bindValue(1, timeText(ended));
    q->bindValue(2, passId);
    return run(*q);
}

bool HistoryStore::setArchive(const QString& passId, const QString& archive) {
    QSqlQuery* q = prepared(SetArchive, QStringLiteral("UPDATE marlix_pass SET archive = ? WHERE id = ?"));
    if (!q) return false;
    q->bindValue(0, archive);
    q->bindValue(1, passId);
    return run(*q);
}

bool HistoryStore::setSent(const QString& passId, bool sent) {
    QSqlQuery* q = prepared(SetSent, QStringLiteral("UPDATE marlix_pass SET sent = ? WHERE id = ?"));
    if (!q) return false;
    q->bindValue(0, sent ? 1 : 0);
    q->bindValue(1, passId);
    return run(*q);
}

bool HistoryStore::sendPass(const PassRecord& p) {
    if (!transaction()) return false;
    bool ok = putPass(p, true);
    for (qsizetype i = 0; ok && i < p.measurements.size(); ++i)
        ok = putMeasurement(p.id, p.measurements[i].sequence, p.measurements[i]);
    if (!ok) {
        rollback();
        return false;
    }
    // commit() rolls back itself when it fails.
    return commit();
}

namespace {

QStringList ids(QSqlQuery& q) {
    QStringList out;
    while (q.next()) out << q.value(0).toString();
    return out;
}

}  // namespace

QStringList HistoryStore::unsentPassIds() {
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT id FROM marlix_pass WHERE sent = 0 ORDER BY started, id"))) {
        failed(q.lastError());
        return {};
    }
    return ids(q);
}

QStringList HistoryStore::sendablePassIds() {
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    q.setForwardOnly(true);
    // An unsent pass is sendable once it has a verdict, or once a later pass has started, which
    // leaves it without one for good.
    if (!q.exec(QStringLiteral("SELECT id FROM marlix_pass p WHERE sent = 0 AND (verdict IS NOT NULL OR "
                               "EXISTS (SELECT 1 FROM marlix_pass later WHERE later.started > p.started)) "
                               "ORDER BY started, id"))) {
        failed(q.lastError());
        return {};
    }
    return ids(q);
}

QList<PassRecord> HistoryStore::passes(const QString& serial) {
    // An empty serial reads every pass in the store.
    return serial.isEmpty() ? readPasses({}, {}) : readPasses(QStringLiteral("serial"), serial);
}

PassRecord HistoryStore::pass(const QString& id) {
    const QList<PassRecord> found = readPasses(QStringLiteral("id"), fleet_ ? FleetPassId(id) : id);
    return found.isEmpty() ? PassRecord{} : found.first();
}

QList<PassRecord> HistoryStore::readPasses(const QString& column, const QString& value) {
    const QSqlDatabase db = QSqlDatabase::database(connection_, false);
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // `column` is one of our own names, never outside text.
    const QString where =
        column.isEmpty()
            ? QString()
            : QStringLiteral(" WHERE p.%1 = %2").arg(column, fleet_ && column == QLatin1String("id")
                                                                 ? QStringLiteral("CAST(? AS uuid)")
                                                                 : QStringLiteral("?"));
    q.prepare(QStringLiteral(
                  "SELECT p.id, p.model, p.serial, p.firmware, p.options, p.program_version, "
                  "p.host, p.started, p.ended, p.loop_number, p.archive, p.verdict, "
                  "m.sequence, m.test_index, m.test_name, m.port, m.description, m.value, "
                  "m.unit, m.lower_limit, m.upper_limit, m.passed, m.recorded "
                  "FROM marlix_pass p LEFT JOIN marlix_measurement m ON m.pass_id = p.id") +
              where + QStringLiteral(" ORDER BY p.started, p.id, m.sequence"));
    if (!column.isEmpty()) q.addBindValue(value);
    QList<PassRecord> out;
    if (!q.exec()) {
        failed(q.lastError());
        return out;
    }
    while (q.next()) {
        const QString id = q.value(0).toString();
        // A new PassRecord starts whenever the pass id changes from the row before.
        if (out.isEmpty() || out.last().id != id) out << ReadPassRow(q);
        // A NULL sequence marks the joined row of a pass without measurements.
        if (q.value(12).isNull()) continue;
        MeasurementRecord m = ReadMeasurementColumns(q, 13);
        m.sequence = q.value(12).toInt();
        out.last().measurements << m;
    }
    return out;
}

PassRecord ReadPassRow(const QSqlQuery& q) {
    PassRecord p;
    p.id = q.value(0).toString();
    p.model = q.value(1).toString();
    p.serial = q.value(2).toString();
    p.firmware = q.value(3).toString();
    p.options = q.value(4).toString();
    p.programVersion = q.value(5).toString();
    p.host = q.value(6).toString();
    p.started = readTime(q.value(7));
    p.ended = readTime(q.value(8));
    p.loopNumber = q.value(9).toInt();
    p.archive = q.value(10).toString();
    p.verdict = q.value(11).toString();
    return p;
}

MeasurementRecord ReadMeasurementColumns(const QSqlQuery& q, int first) {
    MeasurementRecord m;
    // `first` is the column of test_index, and the next nine columns follow in a fixed order: 13
    // for readPasses, 1 for the cursor.
    m.testIndex = q.value(first).toInt();
    m.testName = q.value(first + 1).toString();
    m.port = q.value(first + 2).toInt();
    m.measured.description = q.value(first + 3).toString();
    m.measured.value = readNumber(q.value(first + 4));
    m.measured.unit = q.value(first + 5).toString();
    m.measured.lower = readNumber(q.value(first + 6));
    m.measured.upper = readNumber(q.value(first + 7));
    m.passed = readFlag(q.value(first + 8));
    m.recorded = readTime(q.value(first + 9));
    return m;
}

}  // namespace marlix
