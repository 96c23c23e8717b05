#include "reports/fleet_url.h"

#include <QUrl>
#include <QRegularExpression>
#include <QUrlQuery>

namespace marlix {

std::optional<FleetTarget> ParseFleetUrl(const QString& text, QString* error) {
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme();
    if (!url.isValid() || (scheme != QLatin1String("postgresql") && scheme != QLatin1String("postgres"))) {
        *error = QStringLiteral("MARLIX_HISTORY is not a postgresql:// URL");
        return std::nullopt;
    }
    if (!url.password().isEmpty()) {
        *error = QStringLiteral("MARLIX_HISTORY holds a password; give it in PGPASSWORD or "
                                "~/.pgpass instead");
        return std::nullopt;
    }
    FleetTarget t;
    t.host = url.host();
    t.port = url.port(-1);
    t.user = url.userName();
    t.database = url.path().mid(1);
    QStringList options;
    const QUrlQuery query(url);
    for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded)) {
        if (key == QLatin1String("host")) {
            t.host = value;
        } else if (key == QLatin1String("port")) {
            t.port = value.toInt();
        } else if (key == QLatin1String("password")) {
            *error = QStringLiteral("MARLIX_HISTORY holds a password; give it in PGPASSWORD or "
                                    "~/.pgpass instead");
            return std::nullopt;
        } else if (key.contains(QRegularExpression(QStringLiteral("^[a-z_]+$"))) &&
                   !value.contains(QLatin1Char(';'))) {
            options << key + QLatin1Char('=') + value;
        } else {
            *error = QStringLiteral("MARLIX_HISTORY has an option that cannot be passed on: %1")
                         .arg(key);
            return std::nullopt;
        }
    }
    t.options = options.join(QLatin1Char(';'));
    t.shown = url.toDisplayString(QUrl::RemovePassword);
    return t;
}

}  // namespace marlix
