#pragma once

// A command of the SCPI table as a pattern: written as analyzers document
// their commands ("SENSe1:FREQuency:STARt {hz}": capitals are the short form,
// the whole word the long form, a number or a {placeholder} after a word is
// its numeric suffix, a {placeholder} may stand for a whole argument). The
// program sends the pattern with its values put in; the simulated analyzer
// reads a command the other way round, in short or long form and any case.

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

namespace marlix {

struct ScpiNodePattern {
    QString shortForm;   // upper case
    QString longForm;    // upper case
    int suffix = 0;      // a fixed numeric suffix; 0: none
    QString suffixName;  // or a placeholder for it
};

// One entry of a value map: the operation's value and the word (or other
// text) the analyzer takes for it.
struct ScpiValueWord {
    QString value;         // as the program gives it: "3", "1"
    QString text;          // as written: "CW", "LOGarithmic"
    ScpiNodePattern word;  // its short and long form; empty longForm: not a word
};

struct ScpiArgPattern {
    QString name;  // a placeholder; empty: the literal below
    ScpiNodePattern literal;
    QString text;  // the literal, or the whole placeholder, as written
    // "{type|0=LINear,1=LOGarithmic,3=CW}": the value goes out as its word.
    QList<ScpiValueWord> map;
    // The word for `value`, or nothing when the map has none (no map: the value).
    std::optional<QString> render(const QString& value) const;
};

struct ScpiUnitPattern {
    bool common = false;  // "*IDN?"
    bool query = false;
    QList<ScpiNodePattern> nodes;
    QList<ScpiArgPattern> args;
};

struct ScpiPattern {
    QList<ScpiUnitPattern> units;
    QStringList placeholders;  // in the order written
    int queries() const;
};

// Throws Failure with what is wrong, for the table's loader to name the key.
ScpiPattern CompileScpiPattern(const QString& text);

// The words that the first node of a pattern matching the program message
// unit `unit` can have as its short or long form: the unit's first word in
// upper case without its numeric suffix, and with it (a common command such
// as "*ESE2" keeps its digits). Lets a reader skip the patterns that cannot
// match; MatchScpiPattern alone decides.
QStringList ScpiFirstWords(QStringView unit);

// Matches the program message units `units` from `at` on; the values of the
// placeholders (quoted strings unquoted, a mapped word as its value; a word
// the map does not have gives an empty value, which no operation takes), or
// nothing.
std::optional<QMap<QString, QString>> MatchScpiPattern(const ScpiPattern& pattern,
                                                        const QStringList& units, qsizetype at);

}  // namespace marlix
