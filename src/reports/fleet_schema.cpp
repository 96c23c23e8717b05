// The fleet connection and its tables: made when missing, brought up from
// an earlier layout in place, and nothing asked of a station's role beyond
// what docs/fleet-schema.sql grants it.

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>
#include <libpq-fe.h>

#include "reports/history_store.h"

namespace marlix {

namespace {

// The fleet's tables, as docs/fleet-schema.sql has them. `received` is the
// server's own time: station clocks drift.
const QString kFleetPassTable = QStringLiteral(
    "CREATE TABLE marlix_pass (id uuid PRIMARY KEY, model text, serial text, firmware text, "
    "options text, program_version text, host text, started timestamptz, ended timestamptz, "
    "loop_number integer, archive text, verdict text, received timestamptz DEFAULT now())");
const QString kFleetMeasurementTable = QStringLiteral(
    "CREATE TABLE marlix_measurement (pass_id uuid NOT NULL REFERENCES marlix_pass (id), "
    "sequence integer NOT NULL, test_index integer, test_name text, port integer, description text, "
    "value double precision, unit text, lower_limit double precision, upper_limit double precision, "
    "passed boolean, recorded timestamptz, PRIMARY KEY (pass_id, sequence))");
// The two questions a fleet engineer asks: the last verdict of every serial
// (serial, started), and one measurement across a model's fleet over a time
// range (the model's passes by (model, started), then in each pass the one
// row by its description, without reading the pass's other rows).
const QList<std::pair<QString, QString>> kFleetIndexes{
    {QStringLiteral("marlix_pass_serial"),
     QStringLiteral("CREATE INDEX marlix_pass_serial ON marlix_pass (serial, started)")},
    {QStringLiteral("marlix_pass_model"),
     QStringLiteral("CREATE INDEX marlix_pass_model ON marlix_pass (model, started)")},
    {QStringLiteral("marlix_measurement_item"),
     QStringLiteral("CREATE INDEX marlix_measurement_item ON marlix_measurement (pass_id, description)")},
};

const QRegularExpression kUuidText(
    QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"),
    QRegularExpression::CaseInsensitiveOption);

// Any number the fleet's other users leave alone: "Marl".
constexpr qint64 kSchemaLock = 0x4d61726c;

// What the fleet's tables are now: which exist, whose they are, and the
// columns an earlier layout had otherwise.
struct FleetLayout {
    bool pass = false, measurement = false, owned = false;
    bool current = false;  // every column as it is now
    QStringList missingIndexes;
};

}  // namespace

QString FleetPassId(const QString& id) {
    if (kUuidText.match(id).hasMatch()) return id.toLower();
    // As the server's md5(id)::uuid makes it when it migrates such an id.
    const QByteArray h = QCryptographicHash::hash(id.toUtf8(), QCryptographicHash::Md5).toHex();
    return QString::fromLatin1(h.left(8) + '-' + h.mid(8, 4) + '-' + h.mid(12, 4) + '-' + h.mid(16, 4) +
                               '-' + h.mid(20));
}

std::unique_ptr<HistoryStore> HistoryStore::openFleet(const FleetTarget& target, QString* error,
                                                     bool* permission) {
    auto store = connectFleet(target, error, permission);
    if (store && !store->ensureFleetSchema()) {
        *error = store->lastError();
        if (permission) *permission = store->lastErrorIsPermission();
        return nullptr;
    }
    return store;
}

std::unique_ptr<HistoryStore> HistoryStore::connectFleet(const FleetTarget& target, QString* error,
                                                        bool* permission) {
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL"))) {
        *error = QStringLiteral("Qt's PostgreSQL driver (QPSQL) is not installed");
        return nullptr;
    }
    std::unique_ptr<HistoryStore> store(
        new HistoryStore(QStringLiteral("marlix-fleet-") + QUuid::createUuid().toString(), true));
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
        store->failed(db.lastError());
        *error = store->lastError();
        if (permission) *permission = store->lastErrorIsPermission();
        return nullptr;
    }
    return store;
}

int HistoryStore::socket() const {
    if (!fleet_) return -1;
    const QSqlDatabase db = QSqlDatabase::database(connection_, false);
    if (!db.isOpen()) return -1;
    const QVariant handle = db.driver()->handle();
    // The driver hands out libpq's connection under its struct's name.
    if (qstrcmp(handle.typeName(), "pg_conn*") != 0 && qstrcmp(handle.typeName(), "PGconn*") != 0) return -1;
    auto* conn = *static_cast<PGconn* const*>(handle.data());
    return conn ? PQsocket(conn) : -1;
}

// A station's role may read and write the tables but create nothing: so
// nothing is created or changed unless it is missing or of an earlier
// layout, and only by a role that owns the tables (or the schema).
bool HistoryStore::ensureFleetSchema() {
    if (!setUp({QStringLiteral("SET client_min_messages TO WARNING")})) return false;
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    const auto look = [&](FleetLayout* l) {
        if (!q.exec(QStringLiteral(
                "SELECT to_regclass('marlix_pass') IS NOT NULL, to_regclass('marlix_measurement') IS NOT NULL, "
                "coalesce((SELECT pg_has_role(relowner, 'USAGE') FROM pg_class "
                "          WHERE oid = to_regclass('marlix_pass')), true), "
                "(SELECT count(*) FROM pg_attribute WHERE NOT attisdropped AND ("
                "   (attrelid = to_regclass('marlix_pass') AND (attname, atttypid) IN "
                "      (('id', 'uuid'::regtype), ('started', 'timestamptz'::regtype), "
                "       ('ended', 'timestamptz'::regtype), ('received', 'timestamptz'::regtype))) OR "
                "   (attrelid = to_regclass('marlix_measurement') AND (attname, atttypid) IN "
                "      (('pass_id', 'uuid'::regtype), ('passed', 'boolean'::regtype), "
                "       ('recorded', 'timestamptz'::regtype))))) = 7")) ||
            !q.next()) {
            failed(q.lastError());
            return false;
        }
        l->pass = q.value(0).toBool();
        l->measurement = q.value(1).toBool();
        l->owned = q.value(2).toBool();
        l->current = q.value(3).toBool();
        l->missingIndexes.clear();
        for (const auto& [name, statement] : kFleetIndexes) {
            if (!q.exec(QStringLiteral("SELECT to_regclass('%1') IS NULL").arg(name)) || !q.next()) {
                failed(q.lastError());
                return false;
            }
            if (q.value(0).toBool()) l->missingIndexes << statement;
        }
        return true;
    };
    FleetLayout l;
    if (!look(&l)) return false;
    const auto complete = [](const FleetLayout& l) {
        // An index a station may not create only makes the fleet's own
        // questions slower; its passes are taken all the same.
        return l.pass && l.measurement && l.current && (l.missingIndexes.isEmpty() || !l.owned);
    };
    if (complete(l)) return true;

    // Stations switched on together may all find the tables missing; the
    // server's "IF NOT EXISTS" does not keep two creators apart, so they
    // take turns on a lock held until the change is committed.
    if (!transaction()) return false;
    const auto fail = [&] {
        failed(q.lastError());
        rollback();
        return false;
    };
    if (!q.exec(QStringLiteral("SELECT pg_advisory_xact_lock(%1)").arg(kSchemaLock))) return fail();
    if (!look(&l)) {
        rollback();
        return false;
    }
    if (!l.pass && !q.exec(kFleetPassTable)) return fail();
    if (!l.measurement && !q.exec(kFleetMeasurementTable)) return fail();
    if (l.pass && l.measurement && !l.current && !migrateFleet(l.owned)) {
        rollback();
        return false;
    }
    if (!l.pass || l.owned) {
        for (const QString& statement : l.missingIndexes)
            if (!q.exec(statement)) return fail();
    }
    return commit();
}

// A fleet made before the columns were typed: ids, times and verdicts as
// text, `passed` and `sent` as integers. Converted in place, in the open
// transaction; `received` stays empty for the passes received before.
bool HistoryStore::migrateFleet(bool ownsTables) {
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    const QString uuidOf = QStringLiteral(
        "CASE WHEN %1 ~* '^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$' "
        "THEN %1::uuid ELSE md5(%1)::uuid END");
    QStringList statements;
    // The key between the two tables changes type on both sides at once.
    if (!q.exec(QStringLiteral("SELECT conname FROM pg_constraint WHERE contype = 'f' "
                               "AND conrelid = to_regclass('marlix_measurement')"))) {
        failed(q.lastError());
        return false;
    }
    const QSqlDriver* driver = QSqlDatabase::database(connection_, false).driver();
    while (q.next())
        statements << QStringLiteral("ALTER TABLE marlix_measurement DROP CONSTRAINT %1")
                          .arg(driver->escapeIdentifier(q.value(0).toString(), QSqlDriver::TableName));
    const auto columnIs = [&](const char* table, const char* column, const char* type) {
        q.prepare(QStringLiteral("SELECT format_type(atttypid, atttypmod) = ? FROM pg_attribute "
                                 "WHERE attrelid = to_regclass(?) AND attname = ? AND NOT attisdropped"));
        q.addBindValue(QString::fromLatin1(type));
        q.addBindValue(QString::fromLatin1(table));
        q.addBindValue(QString::fromLatin1(column));
        return q.exec() && q.next() && q.value(0).toBool();
    };
    const auto hasColumn = [&](const char* table, const char* column) {
        q.prepare(QStringLiteral("SELECT count(*) FROM pg_attribute WHERE attrelid = to_regclass(?) "
                                 "AND attname = ? AND NOT attisdropped"));
        q.addBindValue(QString::fromLatin1(table));
        q.addBindValue(QString::fromLatin1(column));
        return q.exec() && q.next() && q.value(0).toInt() > 0;
    };
    const auto toTime = [](const char* column) {
        return QStringLiteral("ALTER COLUMN %1 TYPE timestamptz USING nullif(%1, '')::timestamptz")
            .arg(QLatin1String(column));
    };
    QStringList pass, measurement;
    if (!columnIs("marlix_pass", "id", "uuid"))
        pass << QStringLiteral("ALTER COLUMN id TYPE uuid USING ") + uuidOf.arg(QStringLiteral("id"));
    for (const char* column : {"started", "ended"})
        if (!columnIs("marlix_pass", column, "timestamp with time zone")) pass << toTime(column);
    if (hasColumn("marlix_pass", "sent")) pass << QStringLiteral("DROP COLUMN sent");
    if (!hasColumn("marlix_pass", "received")) pass << QStringLiteral("ADD COLUMN received timestamptz");
    if (!columnIs("marlix_measurement", "pass_id", "uuid"))
        measurement << QStringLiteral("ALTER COLUMN pass_id TYPE uuid USING ") +
                           uuidOf.arg(QStringLiteral("pass_id"));
    if (!columnIs("marlix_measurement", "passed", "boolean"))
        measurement << QStringLiteral("ALTER COLUMN passed TYPE boolean USING passed <> 0");
    if (!columnIs("marlix_measurement", "recorded", "timestamp with time zone")) measurement << toTime("recorded");
    if (!pass.isEmpty()) statements << QStringLiteral("ALTER TABLE marlix_pass ") + pass.join(QLatin1String(", "));
    statements << QStringLiteral("ALTER TABLE marlix_pass ALTER COLUMN received SET DEFAULT now()");
    if (!measurement.isEmpty())
        statements << QStringLiteral("ALTER TABLE marlix_measurement ") + measurement.join(QLatin1String(", "));
    statements << QStringLiteral("ALTER TABLE marlix_measurement ADD FOREIGN KEY (pass_id) "
                                 "REFERENCES marlix_pass (id)");
    if (!ownsTables) {
        // Said plainly rather than as the server's first refusal.
        error_ = QStringLiteral("permission denied: the fleet's tables are of an earlier layout, and only "
                                "their owner can bring them up to date (by starting Marlix once as that role)");
        permission_ = true;
        return false;
    }
    for (const QString& statement : statements) {
        if (!q.exec(statement)) {
            failed(q.lastError());
            return false;
        }
    }
    return true;
}

}  // namespace marlix
