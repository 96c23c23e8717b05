#include "reports/history_store.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>

namespace marlix {

namespace {

// Same text in SQLite and PostgreSQL but for one clause; times are UTC in
// ISO 8601, so they sort as text and read back alike everywhere.
QStringList schema(bool local) {
    return {
        QStringLiteral("CREATE TABLE IF NOT EXISTS marlix_pass ("
                       "id TEXT PRIMARY KEY, model TEXT, serial TEXT, firmware TEXT, options TEXT, "
                       "program_version TEXT, host TEXT, started TEXT, ended TEXT, "
                       "loop_number INTEGER, archive TEXT, verdict TEXT, "
                       "sent INTEGER NOT NULL DEFAULT 0)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS marlix_measurement ("
                       "pass_id TEXT NOT NULL REFERENCES marlix_pass(id), sequence INTEGER NOT NULL, "
                       "test_index INTEGER, test_name TEXT, port INTEGER, description TEXT, "
                       "value DOUBLE PRECISION, unit TEXT, lower_limit DOUBLE PRECISION, "
                       "upper_limit DOUBLE PRECISION, passed INTEGER, recorded TEXT, "
                       "PRIMARY KEY (pass_id, sequence))") +
            // SQLite then keeps the rows in the tree of their key alone: a
            // measurement's commit writes one page, not one for the rows and
            // another for the key. Files made before keep both and work alike.
            (local ? QStringLiteral(" WITHOUT ROWID") : QString()),
        QStringLiteral("CREATE INDEX IF NOT EXISTS marlix_pass_serial ON marlix_pass (serial, started)"),
    };
}

// Any number the fleet's other users leave alone: "Marl".
constexpr qint64 kSchemaLock = 0x4d61726c;

// Through the epoch count: converting a local time itself to UTC asks the
// time zone rules again, which costs more than the insert it belongs to.
QVariant timeText(const QDateTime& t) {
    if (!t.isValid()) return QVariant(QMetaType::fromType<QString>());
    return QDateTime::fromMSecsSinceEpoch(t.toMSecsSinceEpoch(), Qt::UTC).toString(Qt::ISODateWithMs);
}

QDateTime readTime(const QVariant& v) {
    if (v.isNull()) return {};
    QDateTime t = QDateTime::fromString(v.toString(), Qt::ISODateWithMs);
    return t;
}

QVariant optionalNumber(const std::optional<double>& v) {
    return v ? QVariant(*v) : QVariant(QMetaType::fromType<double>());
}

std::optional<double> readNumber(const QVariant& v) {
    if (v.isNull()) return std::nullopt;
    return v.toDouble();
}

QVariant text(const QString& s) { return s.isNull() ? QVariant(QString(QLatin1String(""))) : QVariant(s); }

}  // namespace

HistoryStore::HistoryStore(const QString& connection) : connection_(connection) {}

HistoryStore::~HistoryStore() {
    for (auto& statement : statements_) statement.reset();
    {
        QSqlDatabase db = QSqlDatabase::database(connection_, false);
        if (db.isOpen()) db.close();
    }
    QSqlDatabase::removeDatabase(connection_);
}

std::unique_ptr<HistoryStore> HistoryStore::openLocal(const QString& file, QString* error) {
    std::unique_ptr<HistoryStore> store(
        new HistoryStore(QStringLiteral("marlix-local-") + QUuid::createUuid().toString()));
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), store->connection_);
    db.setDatabaseName(file);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!db.open()) {
        *error = db.lastError().text();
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
        !store->createSchema(schema(true))) {
        *error = store->lastError();
        return nullptr;
    }
    return store;
}

std::unique_ptr<HistoryStore> HistoryStore::openFleet(const FleetTarget& target, QString* error) {
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL"))) {
        *error = QStringLiteral("Qt's PostgreSQL driver (QPSQL) is not installed");
        return nullptr;
    }
    std::unique_ptr<HistoryStore> store(
        new HistoryStore(QStringLiteral("marlix-fleet-") + QUuid::createUuid().toString()));
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), store->connection_);
    db.setHostName(target.host);
    if (target.port > 0) db.setPort(target.port);
    db.setDatabaseName(target.database);
    db.setUserName(target.user);
    // No password here: libpq takes it from PGPASSWORD or the password file.
    QString options = QStringLiteral("connect_timeout=5");
    if (!target.options.isEmpty()) options += QLatin1Char(';') + target.options;
    db.setConnectOptions(options);
    if (!db.open()) {
        *error = db.lastError().text().trimmed();
        return nullptr;
    }
    // Stations switched on together may all find the tables missing; the
    // server's "IF NOT EXISTS" does not keep two creators apart, so they
    // take turns on a lock held until the tables are committed.
    if (!store->setUp({QStringLiteral("SET client_min_messages TO WARNING")}) ||
        !store->createSchema(QStringList{QStringLiteral("SELECT pg_advisory_xact_lock(%1)").arg(kSchemaLock)} +
                             schema(false))) {
        *error = store->lastError();
        return nullptr;
    }
    return store;
}

bool HistoryStore::setUp(const QStringList& statements) {
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    for (const QString& statement : statements) {
        if (!q.exec(statement)) {
            error_ = q.lastError().text();
            return false;
        }
    }
    return true;
}

// In one transaction: one commit instead of one per table on a new file.
bool HistoryStore::createSchema(const QStringList& statements) {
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
    error_ = db.lastError().text();
    return false;
}

bool HistoryStore::commit() {
    QSqlDatabase db = QSqlDatabase::database(connection_, false);
    if (db.commit()) return true;
    error_ = db.lastError().text();
    db.rollback();
    return false;
}

void HistoryStore::rollback() { QSqlDatabase::database(connection_, false).rollback(); }

QSqlQuery* HistoryStore::prepared(Statement which, const QString& sql) {
    std::unique_ptr<QSqlQuery>& q = statements_[which];
    if (q) return q.get();
    q = std::make_unique<QSqlQuery>(QSqlDatabase::database(connection_, false));
    if (q->prepare(sql)) return q.get();
    error_ = q->lastError().text();
    q.reset();
    return nullptr;
}

bool HistoryStore::run(QSqlQuery& q) {
    if (q.exec()) return true;
    error_ = q.lastError().text();
    return false;
}

bool HistoryStore::putPass(const PassRecord& p, bool sent) {
    QSqlQuery* q = prepared(
        PutPass,
        QStringLiteral("INSERT INTO marlix_pass (id, model, serial, firmware, options, program_version, host, "
                       "started, ended, loop_number, archive, verdict, sent) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
                       "ON CONFLICT (id) DO UPDATE SET ended = excluded.ended, archive = excluded.archive, "
                       "verdict = excluded.verdict"));
    if (!q) return false;
    q->bindValue(0, p.id);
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
    q->bindValue(11, p.verdict.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(p.verdict));
    q->bindValue(12, sent ? 1 : 0);
    return run(*q);
}

bool HistoryStore::putMeasurement(const QString& passId, int sequence, const MeasurementRecord& m) {
    QSqlQuery* q = prepared(
        PutMeasurement,
        QStringLiteral("INSERT INTO marlix_measurement (pass_id, sequence, test_index, test_name, port, "
                       "description, value, unit, lower_limit, upper_limit, passed, recorded) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
                       "ON CONFLICT (pass_id, sequence) DO NOTHING"));
    if (!q) return false;
    q->bindValue(0, passId);
    q->bindValue(1, sequence);
    q->bindValue(2, m.testIndex);
    q->bindValue(3, text(m.testName));
    q->bindValue(4, m.port);
    q->bindValue(5, text(m.measured.description));
    q->bindValue(6, optionalNumber(m.measured.value));
    q->bindValue(7, text(m.measured.unit));
    q->bindValue(8, optionalNumber(m.measured.lower));
    q->bindValue(9, optionalNumber(m.measured.upper));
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

QStringList HistoryStore::unsentPassIds() {
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    q.setForwardOnly(true);
    QStringList ids;
    if (!q.exec(QStringLiteral("SELECT id FROM marlix_pass WHERE sent = 0 ORDER BY started, id"))) {
        error_ = q.lastError().text();
        return ids;
    }
    while (q.next()) ids << q.value(0).toString();
    return ids;
}

QList<PassRecord> HistoryStore::passes(const QString& serial) {
    return serial.isEmpty() ? readPasses({}, {}) : readPasses(QStringLiteral("serial"), serial);
}

PassRecord HistoryStore::pass(const QString& id) {
    const QList<PassRecord> found = readPasses(QStringLiteral("id"), id);
    return found.isEmpty() ? PassRecord{} : found.first();
}

QList<PassRecord> HistoryStore::readPasses(const QString& column, const QString& value) {
    const QSqlDatabase db = QSqlDatabase::database(connection_, false);
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // `column` is one of our own names, never outside text.
    const QString where = column.isEmpty() ? QString() : QStringLiteral(" WHERE p.%1 = ?").arg(column);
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
        error_ = q.lastError().text();
        return out;
    }
    while (q.next()) {
        const QString id = q.value(0).toString();
        if (out.isEmpty() || out.last().id != id) {
            PassRecord p;
            p.id = id;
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
            out << p;
        }
        if (q.value(12).isNull()) continue;
        MeasurementRecord m;
        m.testIndex = q.value(13).toInt();
        m.testName = q.value(14).toString();
        m.port = q.value(15).toInt();
        m.measured.description = q.value(16).toString();
        m.measured.value = readNumber(q.value(17));
        m.measured.unit = q.value(18).toString();
        m.measured.lower = readNumber(q.value(19));
        m.measured.upper = readNumber(q.value(20));
        m.passed = q.value(21).toInt() != 0;
        m.recorded = readTime(q.value(22));
        out.last().measurements << m;
    }
    return out;
}

}  // namespace marlix
