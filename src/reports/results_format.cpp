/*
 * Builds the texts the results files use: the archive file name, the program version cut from a
 * revision line and the default locale's date-time. Each is computed only from its arguments and
 * the locale.
 */
#include "reports/results_format.h"

#include <QLocale>
#include <algorithm>

namespace marlix {

namespace {

// Drops the time-zone fields ("t" .. "tttt") outside quoted literals.
QString withoutTimeZone(const QString& format) {
    // A quote mark toggles literal mode and is kept. Each unquoted 't' is dropped and the ends are
    // trimmed: "h:mm:ss AP t" becomes "h:mm:ss AP".
    QString out;
    bool quoted = false;
    for (const QChar c : format) {
        if (c == QLatin1Char('\'')) quoted = !quoted;
        if (!quoted && c == QLatin1Char('t')) continue;
        out += c;
    }
    return out.trimmed();
}

}  // namespace

QString GeneralDateTime(const QDateTime& when) {
    const QLocale locale;
    return locale.toString(when.date(), locale.dateFormat(QLocale::ShortFormat)) +
           QLatin1Char(' ') +
           locale.toString(when.time(), withoutTimeZone(locale.timeFormat(QLocale::LongFormat)));
}

QString ProgramVersion(const QString& revisionText) {
    // The search starts at index 9, so a ';' in the first nine characters is skipped. Up to seven
    // characters before the found ';' are taken, fewer when it sits nearer the start.
    const qsizetype semicolon = revisionText.indexOf(QLatin1Char(';'), 9);
    if (semicolon < 0) return QString();
    const qsizetype start = std::max<qsizetype>(0, semicolon - 7);
    return revisionText.mid(start, semicolon - start);
}

QString ArchiveBaseName(const QDateTime& when, bool failed) {
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const QDate date = when.date();
    const QTime time = when.time();
    // Hours 0 and 12 both become 12; 14:05 gives 2, and the time is marked "PM".
    const int hour12 = time.hour() % 12 == 0 ? 12 : time.hour() % 12;
    return QStringLiteral("%1%2 %3__%4%5 %6.txt")
        .arg(failed ? QStringLiteral("Marlix_F_") : QStringLiteral("Marlix_"),
             QLatin1String(kMonths[date.month() - 1]), QString::number(date.day()),
             QString::number(hour12),
             QStringLiteral("%1").arg(time.minute(), 2, 10, QLatin1Char('0')),
             time.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
}

}  // namespace marlix
