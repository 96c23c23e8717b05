#pragma once

// What every object of the network backend shares: the connection, the
// table, and the exchange that turns an operation into one line and its
// reply into a value or an AnalyzerError carrying the instrument's text.

#include <QString>
#include <QStringList>

#include "instrument/scpi_connection.h"
#include "instrument/scpi_table.h"

namespace marlix {

class ScpiLink {
  public:
    ScpiLink(ScpiConnection& connection, const ScpiTable& table)
        : connection_(connection), table_(table) {}

    // Runs the table's command of `key` with `values`. `sweeps` > 0: the
    // operation waits for that many sweeps ("*OPC?" joined, a longer limit).
    // Returns the reply of a query, "" otherwise.
    QString run(const QString& key, const QStringList& values = {}, int sweeps = 0);
    double number(const QString& key, const QStringList& values = {});
    int integer(const QString& key, const QStringList& values = {});
    bool boolean(const QString& key, const QStringList& values = {});

    // What every connection starts with: "*CLS" and the text data format.
    void prepare();

    // A SCPI string sent as it stands, its reply (several queries: joined
    // by ';'). Refused by the instrument: AnalyzerError, as every operation.
    QString execute(const QString& command);

    const QString& resource() const { return connection_.resource(); }
    quint64 roundTrips() const { return connection_.roundTrips(); }

  private:
    // Sends `line` + ";*ESR?" and returns the reply fields before the status.
    QStringList exchange(const QString& line, qint64 limitMs, qsizetype fields);
    [[noreturn]] void throwQueuedError(const QString& line, int status);
    [[noreturn]] void badReply(const QString& line, const QString& reply, const char* expected);

    ScpiConnection& connection_;
    const ScpiTable& table_;
};

}  // namespace marlix
