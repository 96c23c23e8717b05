#pragma once

// One connection to a history database, local (SQLite) or fleet
// (PostgreSQL), through Qt SQL. Both hold the same two tables, created when
// missing; every value reaches SQL as a bound parameter. A method that
// fails returns false and leaves the reason in lastError().

#include <QString>
#include <QStringList>
#include <array>
#include <memory>

#include "reports/fleet_url.h"
#include "reports/history_record.h"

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
    static std::unique_ptr<HistoryStore> openFleet(const FleetTarget& target, QString* error);

    // Writes the pass row; a row with the same id is brought up to date, so
    // sending a pass twice changes nothing. `sent` only means something in
    // the local store: false until the fleet holds the whole pass.
    bool putPass(const PassRecord& pass, bool sent);
    // Keeps a measurement already there (same pass and sequence number).
    bool putMeasurement(const QString& passId, int sequence, const MeasurementRecord& m);
    bool finishPass(const QString& passId, const QString& verdict, const QDateTime& ended);
    bool setArchive(const QString& passId, const QString& archive);
    bool setSent(const QString& passId, bool sent);
    bool transaction();
    bool commit();
    void rollback();

    QStringList unsentPassIds();
    // Passes in start order with their measurements in the order reported;
    // serial empty: every instrument's.
    QList<PassRecord> passes(const QString& serial = {});
    // The pass with this id (id empty when there is none).
    PassRecord pass(const QString& id);

    QString lastError() const { return error_; }
    // For readers that walk the tables themselves (PassCursor).
    QString connectionName() const { return connection_; }

private:
    explicit HistoryStore(const QString& connection);
    bool createSchema(const QStringList& statements);
    bool setUp(const QStringList& statements);
    QList<PassRecord> readPasses(const QString& where, const QString& value);

    // The statements a pass writes with, each prepared once per connection:
    // preparing costs as much as the write itself.
    enum Statement { PutPass, PutMeasurement, FinishPass, SetArchive, SetSent, StatementCount };
    QSqlQuery* prepared(Statement which, const QString& sql);
    bool run(QSqlQuery& q);

    QString connection_;
    QString error_;
    std::array<std::unique_ptr<QSqlQuery>, StatementCount> statements_;
};

}  // namespace marlix
