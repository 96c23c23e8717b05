#include "app/switch_warnings.h"

#include <QRegularExpression>
#include <optional>

namespace marlix {

namespace {

const char* const kSwitches[] = {"/AUTO", "/AUTO1", "/SPECS", "/NOKEYS", "/HIDE",
                                 "/LOG",  "/ADC",   "/WIDE",  "/EXIT",   "/HOLD",
                                 "/LOOP", "/DELAY", "/ResourceName", "/InstrumentName",
                                 "/QUICK"};

QString knownSwitches() {
    return QStringLiteral(
        "Known switches: /AUTO /AUTO1 /SPECS /NOKEYS /HIDE /LOG /ADC /WIDE /EXIT /HOLD /QUICK "
        "/LOOP n /DELAY n /ResourceName \"name\" /InstrumentName \"name\"");
}

bool isSwitch(const QString& piece) {
    for (const char* sw : kSwitches)
        if (piece.compare(QLatin1String(sw), Qt::CaseInsensitive) == 0) return true;
    // The number may follow without a blank: /LOOP3.
    static const QRegularExpression joined(QStringLiteral("^/(LOOP|DELAY)[+-]?\\.?\\d"),
                                           QRegularExpression::CaseInsensitiveOption);
    return joined.match(piece).hasMatch();
}

// The words outside double quotes: a quoted value may hold anything.
QStringList unquotedWords(const QString& text) {
    QStringList words;
    QString word;
    bool quoted = false;
    for (const QChar c : text) {
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
        } else if (!quoted && c.isSpace()) {
            if (!word.isEmpty()) words << word;
            word.clear();
        } else if (!quoted) {
            word += c;
        }
    }
    if (!word.isEmpty()) words << word;
    return words;
}

// The program's own options, taken off the command line before the search.
bool isProgramOption(const QString& word) {
    for (const char* option : {"--console", "--help", "--version"})
        if (word == QLatin1String(option)) return true;
    return false;
}

QString misspeltWord(const QString& word) {
    if (word.startsWith(QLatin1String("--"))) {
        // --auto is no /AUTO: the search does not find it, so say so.
        return word.size() > 2 && !isProgramOption(word) ? word : QString();
    }
    if (word.startsWith(QLatin1Char('-'))) {
        return word.size() > 1 && word.at(1).isLetter() ? word : QString();
    }
    if (!word.startsWith(QLatin1Char('/'))) return {};
    // Switches written together (/AUTO/EXIT) are found one by one.
    for (const QString& piece : word.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        if (!isSwitch(QLatin1Char('/') + piece)) return word;
    return {};
}

// What follows a number switch where the search reads its number; empty when
// a number is there.
std::optional<QString> missingNumber(const QString& cmd, const char* sw) {
    const qsizetype found = cmd.indexOf(QLatin1String(sw), 0, Qt::CaseInsensitive);
    if (found < 0) return std::nullopt;
    const QString rest = cmd.mid(found + qsizetype(qstrlen(sw)));
    static const QRegularExpression number(QStringLiteral("^[ \\t]*[+-]?(\\d|\\.\\d)"));
    if (number.match(rest).hasMatch()) return std::nullopt;
    // One word of it, so that the warning stays one line.
    return rest.simplified().section(QLatin1Char(' '), 0, 0);
}

}  // namespace

QStringList SwitchWarnings(const QString& commandLine) {
    QStringList warnings;
    for (const QString& word : unquotedWords(commandLine)) {
        const QString bad = misspeltWord(word);
        if (!bad.isEmpty())
            warnings << QStringLiteral("Warning: \"%1\" is not a switch. ").arg(bad) + knownSwitches();
    }
    for (const char* sw : {"/LOOP", "/DELAY"}) {
        if (const auto found = missingNumber(commandLine, sw)) {
            const QString what = found->isEmpty() ? QStringLiteral("nothing")
                                                  : QLatin1Char('"') + *found + QLatin1Char('"');
            warnings << QStringLiteral("Warning: %1 expects a number, found %2. ")
                                .arg(QLatin1String(sw), what) +
                            knownSwitches();
        }
    }
    return warnings;
}

}  // namespace marlix
