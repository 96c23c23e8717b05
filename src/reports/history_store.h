#pragma once

// One connection to a history database, local (SQLite) or fleet
// (PostgreSQL), through Qt SQL. Both hold the same two tables; every value
// reaches SQL as a bound parameter. A method that fails returns false and
// leaves the reason in lastError().
//
// The local file is the record of each pass and keeps which passes the
// fleet holds (`sent`). The fleet keeps typed columns (uuid, timestamptz,
// boolean) and the time it received each pass; docs/fleet-schema.sql is
// the same layout, with the grants a station needs.

#include <QString>
#include <QStringList>
#include <array>
#include <memory>

#include "reports/fleet_url.h"
#include "reports/history_record.h"

class QSqlError;
class QSqlQuery;

namespace marlix {

// The history file each results folder keeps.
inline constexpr char kHistoryFileName[] = "MarlixHistory.db";

class HistoryStore {
public:
    ~HistoryStore();
    HistoryStore(const HistoryStore&) = delete;
    HistoryStore& operator=(const HistoryStore&) = delete;

    // The file is created when missing. nullptr and *error set on failure.
    static std::unique_ptr<HistoryStore> openLocal(const QString& file, QString* error);
    // For reading only: nothing is written, so a copy on a read-only share
    // or another user's history can be read. The file must exist.
    static std::unique_ptr<HistoryStore> openReadOnly(const QString& file, QString* error);
    // Creates the tables when missing and brings a fleet of an earlier
    // layout up to date; needs no more than docs/fleet-schema.sql grants
    // when the tables are there and current.
    // *permission (when given) tells a role refused from a server not reached.
    static std::unique_ptr<HistoryStore> openFleet(const FleetTarget& target, QString* error,
                                                   bool* permission = nullptr);
    // openFleet in two steps, for a caller that must know the connection's
    // socket before it asks the server anything.
    static std::unique_ptr<HistoryStore> connectFleet(const FleetTarget& target, QString* error,
                                                      bool* permission = nullptr);
    bool ensureFleetSchema();

    // Writes the pass row; a row with the same id is brought up to date, but
    // an end time, verdict or archive name already there is never blanked.
    // `sent` only means something in the local store: false until the fleet
    // holds the whole pass.
    bool putPass(const PassRecord& pass, bool sent);
    // Keeps a measurement already there (same pass and sequence number).
    bool putMeasurement(const QString& passId, int sequence, const MeasurementRecord& m);
    bool finishPass(const QString& passId, const QString& verdict, const QDateTime& ended);
    bool setArchive(const QString& passId, const QString& archive);
    bool setSent(const QString& passId, bool sent);
    bool transaction();
    bool commit();
    void rollback();

    // The whole pass, as read from a local store, in one transaction: the
    // pass row and every measurement under its stored sequence number.
    bool sendPass(const PassRecord& pass);

    QStringList unsentPassIds();
    // The unsent passes that are over: those with their verdict, and those
    // that never got one but a later pass followed (their program ended).
    QStringList sendablePassIds();
    // Passes in start order with their measurements in the order reported;
    // serial empty: every instrument's.
    QList<PassRecord> passes(const QString& serial = {});
    // The pass with this id (id empty when there is none).
    PassRecord pass(const QString& id);

    QString lastError() const { return error_; }
    // For readers that walk the tables themselves (PassCursor).
    QString connectionName() const { return connection_; }
    // The last failure was the server refusing this role something.
    bool lastErrorIsPermission() const { return permission_; }
    // The socket of a fleet connection (-1 when none), so that another
    // thread can end a wait on a server that stopped answering.
    int socket() const;

private:
    HistoryStore(const QString& connection, bool fleet);
    bool createSchema(const QStringList& statements);
    bool setUp(const QStringList& statements);
    bool migrateFleet(bool ownsTables);
    void failed(const QSqlError& error);
    QList<PassRecord> readPasses(const QString& where, const QString& value);

    // The statements a pass writes with, each prepared once per connection:
    // preparing costs as much as the write itself.
    enum Statement { PutPass, PutMeasurement, FinishPass, SetArchive, SetSent, StatementCount };
    QSqlQuery* prepared(Statement which, const QString& sql);
    bool run(QSqlQuery& q);

    QString connection_;
    bool fleet_ = false;
    QString error_;
    bool permission_ = false;
    std::array<std::unique_ptr<QSqlQuery>, StatementCount> statements_;
};

// The id a pass has in the fleet: its own when it is a UUID, else one made
// from it (as the migration of an earlier fleet makes it).
// A pass read back from the query's current row: the pass columns id,
// model, serial, firmware, options, program version, host, started, ended,
// loop number, archive and verdict, in that order from the first column.
PassRecord ReadPassRow(const QSqlQuery& q);
// A measurement read back from the query's current row: test index, test
// name, port, description, value, unit, lower and upper limit, passed and
// recorded, in that order from column `first` on (the sequence is the caller's).
MeasurementRecord ReadMeasurementColumns(const QSqlQuery& q, int first);

QString FleetPassId(const QString& id);

}  // namespace marlix
