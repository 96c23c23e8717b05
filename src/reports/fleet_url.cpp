/*
 * Turns the MARLIX_HISTORY text into a FleetTarget. The URL must use the postgresql or postgres
 * scheme and carry no password. Host, port, user and database come from the URL itself, and query
 * items named host or port then override them. Only keys in kFleetUrlKeys become libpq options,
 * each quoted by QuotedConnectionValue and joined with ';'. Any other key, a port outside 1 to
 * 65535, or a password anywhere ends with nullopt and *error set.
 */
#include "reports/fleet_url.h"

#include <QUrl>
#include <QUrlQuery>

namespace marlix {

namespace {

const QString kPasswordRefused = QStringLiteral(
    "MARLIX_HISTORY holds a password; give it in PGPASSWORD or ~/.pgpass instead");

}  // namespace

QString QuotedConnectionValue(const QString& value) {
    QString v = value;
    v.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    v.replace(QLatin1Char('\''), QLatin1String("\\'"));
    return QLatin1Char('\'') + v + QLatin1Char('\'');
}

std::optional<FleetTarget> ParseFleetUrl(const QString& text, QString* error) {
    // In StrictMode a malformed URL makes isValid() false instead of being quietly corrected.
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme();
    if (!url.isValid() || (scheme != QLatin1String("postgresql") && scheme != QLatin1String("postgres"))) {
        *error = QStringLiteral("MARLIX_HISTORY is not a postgresql:// URL");
        return std::nullopt;
    }
    if (!url.password().isEmpty()) {
        *error = kPasswordRefused;
        return std::nullopt;
    }
    FleetTarget t;
    t.host = url.host();
    // The port is -1 when the URL gives none; the shown text then says 5432.
    t.port = url.port(-1);
    t.user = url.userName();
    // Drops the path's leading '/': "/hist" gives "hist", and an empty path gives an empty
    // database.
    t.database = url.path().mid(1);
    QStringList options;
    const QUrlQuery query(url);
    for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded)) {
        if (key == QLatin1String("host")) {
            t.host = value;
        } else if (key == QLatin1String("port")) {
            bool ok = false;
            t.port = value.toInt(&ok);
            if (!ok || t.port < 1 || t.port > 65535) {
                *error = QStringLiteral("MARLIX_HISTORY has a port that is not 1 to 65535");
                return std::nullopt;
            }
        } else if (key == QLatin1String("password")) {
            *error = kPasswordRefused;
            return std::nullopt;
        } else if (kFleetUrlKeys.contains(key) && !value.contains(QLatin1Char(';'))) {
            // The driver joins the options with ';' before libpq reads them:
            // a ';' would end up as a blank inside the value.
            options << key + QLatin1Char('=') + QuotedConnectionValue(value);
        } else {
            // The key only, never its value: it may be a secret given by mistake.
            *error = QStringLiteral("MARLIX_HISTORY has an option Marlix does not pass on: \"%1\" "
                                    "(it takes %2)")
                         .arg(key.left(40), kFleetUrlKeys.join(QLatin1String(", ")));
            return std::nullopt;
        }
    }
    t.options = options.join(QLatin1Char(';'));
    // Example: user "ops", no host, port -1 and database "hist" give "ops@localhost:5432/hist".
    t.shown = (t.user.isEmpty() ? QString() : t.user + QLatin1Char('@')) +
              (t.host.isEmpty() ? QStringLiteral("localhost") : t.host) + QLatin1Char(':') +
              QString::number(t.port > 0 ? t.port : 5432) + QLatin1Char('/') + t.database;
    return t;
}

}  // namespace marlix
