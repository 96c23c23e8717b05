#pragma once

// Where the fleet history lives: MARLIX_HISTORY in libpq's URL form,
// postgresql://user@host:port/database[?host=/socket/dir&sslmode=...].
// A password is refused there: libpq finds it itself in PGPASSWORD or the
// password file, and a URL ends up in shells' histories and process lists.

#include <QString>
#include <optional>

namespace marlix {

struct FleetTarget {
    QString host;  // a name, an address, or a socket folder (starts with '/')
    int port = -1;
    QString database;
    QString user;
    QString options;  // further libpq keywords, "key=value;key=value"
    QString shown;    // the URL as reports may show it
};

// nullopt and *error set when the text is no usable URL.
std::optional<FleetTarget> ParseFleetUrl(const QString& url, QString* error);

}  // namespace marlix
