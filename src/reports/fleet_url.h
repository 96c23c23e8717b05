#pragma once

// Where the fleet history lives: MARLIX_HISTORY in libpq's URL form,
// postgresql://user@host:port/database[?host=/socket/dir&sslmode=...].
// A password is refused there: libpq finds it itself in PGPASSWORD or the
// password file, and a URL ends up in shells' histories and process lists.
// Only the connection keys in kFleetUrlKeys are passed on, each value
// quoted, so no value can add a key of its own.

#include <QString>
#include <QStringList>
#include <optional>

namespace marlix {

// The query keys MARLIX_HISTORY may carry besides host and port.
inline const QStringList kFleetUrlKeys{
    QStringLiteral("sslmode"),        QStringLiteral("sslrootcert"),
    QStringLiteral("sslcert"),        QStringLiteral("sslkey"),
    QStringLiteral("sslcrl"),         QStringLiteral("connect_timeout"),
    QStringLiteral("application_name"), QStringLiteral("keepalives"),
    QStringLiteral("keepalives_idle"), QStringLiteral("keepalives_interval"),
    QStringLiteral("keepalives_count"), QStringLiteral("tcp_user_timeout"),
    QStringLiteral("target_session_attrs")};

struct FleetTarget {
    QString host;  // a name, an address, or a socket folder (starts with '/')
    int port = -1;
    QString database;
    QString user;
    QString options;  // further libpq keywords, "key='value';key='value'"
    QString shown;    // user@host:port/database, all a report shows of it
};

// nullopt and *error set when the text is no usable URL.
std::optional<FleetTarget> ParseFleetUrl(const QString& url, QString* error);

// A value as a libpq connection string takes it: in single quotes, with
// backslashes and single quotes escaped.
QString QuotedConnectionValue(const QString& value);

}  // namespace marlix
