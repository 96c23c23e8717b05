/*
 * Compiles the text of a SCPI command pattern into units, nodes and arguments, and matches
 * received program message units against it. CompileScpiPattern splits the text at ';' outside
 * quotes. compileUnit then reads each unit's header and arguments, and compileNode turns each
 * header word into upper-case short and long forms with an optional fixed or named suffix;
 * placeholder names are collected in the order written. MatchScpiPattern walks the same structures
 * with unitMatches and nodeMatches, filling one map of placeholder values shared by all units of
 * the pattern. ScpiFirstWords reads a header's first word the same way nodeMatches does, so
 * callers can index patterns by it.
 */
#include "instrument/scpi_pattern.h"

#include <algorithm>

#include "instrument/errors.h"
#include "instrument/scpi_text.h"

namespace marlix {

namespace {

// Values compare as numbers when both are ("3" and "3.0"), else as text.
bool sameValue(const QString& a, const QString& b) {
    // If either side does not parse as a number, as with "cw" against "CW", the texts are compared
    // ignoring case, so those two count as the same value.
    bool okA = false, okB = false;
    const double x = a.toDouble(&okA);
    const double y = b.toDouble(&okB);
    if (okA && okB) return x == y;
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// A placeholder is at least "{x}": braces around one or more ASCII letters or digits, so "{}", "{a
// b}" and "{hz|0=LIN}" are all rejected here.
bool isPlaceholder(QStringView text) {
    if (text.size() < 3 || text.front() != u'{' || text.back() != u'}') return false;
    for (QChar c : text.mid(1, text.size() - 2))
        if (!c.isLetterOrNumber() || c.unicode() > 127) return false;
    return true;
}

// Reads the leading run of ASCII letters as the word and the rest as its suffix. For example,
// "SENSe1" gives short form "SENS", long form "SENSE" and suffix 1, and "SENSe{ch}" gives
// suffixName "ch".
ScpiNodePattern compileNode(QStringView node, bool allowSuffix) {
    ScpiNodePattern n;
    qsizetype i = 0;
    while (i < node.size() && node[i].isLetter() && node[i].unicode() < 128) ++i;
    // An empty node, as between "::", also ends up here.
    if (i == 0)
        throw Failure(QStringLiteral("\"%1\" is not a SCPI word").arg(node.toString()));
    for (QChar c : node.left(i))
        if (c.isUpper()) n.shortForm += c;
    // A word written all in lower case has no marked short form, so the whole word serves as both
    // forms.
    if (n.shortForm.isEmpty()) n.shortForm = node.left(i).toString().toUpper();
    n.longForm = node.left(i).toString().toUpper();
    const QStringView suffix = node.mid(i);
    if (suffix.isEmpty()) return n;
    if (!allowSuffix)
        throw Failure(QStringLiteral("\"%1\" cannot carry a suffix").arg(node.toString()));
    if (isPlaceholder(suffix)) {
        n.suffixName = suffix.mid(1, suffix.size() - 2).toString();
        return n;
    }
    bool ok = false;
    n.suffix = suffix.toInt(&ok);
    // A fixed suffix must be a whole number of at least 1, because 0 means no fixed suffix;
    // "SENS0" and "SENSx" both throw.
    if (!ok || n.suffix < 1)
        throw Failure(QStringLiteral("bad placeholder or suffix in \"%1\"").arg(node.toString()));
    return n;
}

// Arguments split at ',' outside quotes and outside a placeholder's braces
// (a value map has commas of its own).
QStringList splitArguments(QStringView text) {
    QStringList parts;
    QChar quote;
    int depth = 0;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u'{') {
            ++depth;
        } else if (c == u'}') {
            --depth;
        } else if (c == u',' && depth == 0) {
            parts << text.mid(start, i - start).trimmed().toString();
            start = i + 1;
        }
    }
    // The last part is added even when empty, so a trailing comma yields an empty argument that
    // compileUnit rejects.
    parts << text.mid(start).trimmed().toString();
    return parts;
}

// "{name}" or "{name|value=WORD,value=WORD}".
void compilePlaceholder(const QString& arg, ScpiArgPattern& a) {
    // Example: for "{type|0=LINear,3=CW}" the bar is at index 5, bare is "{type}" and the name is
    // "type"; the map body is the text between the bar and the closing brace, "0=LINear,3=CW".
    const qsizetype bar = arg.indexOf(u'|');
    const QString bare = bar < 0 ? arg : arg.left(bar) + u'}';
    if (!isPlaceholder(bare) || !arg.endsWith(u'}'))
        throw Failure(QStringLiteral("bad placeholder \"%1\"").arg(arg));
    a.name = bare.mid(1, bare.size() - 2);
    a.text = arg;
    if (bar < 0) return;
    const QString body = arg.mid(bar + 1, arg.size() - bar - 2);
    for (const QString& entry : body.split(u',')) {
        const qsizetype eq = entry.indexOf(u'=');
        ScpiValueWord w;
        w.value = entry.left(eq).trimmed();
        w.text = entry.mid(eq + 1).trimmed();
        // A mapped text must be printable ASCII without the characters that delimit placeholders,
        // arguments or units, so it can be sent as written.
        const bool plain = std::all_of(w.text.cbegin(), w.text.cend(), [](QChar c) {
            return c.unicode() > 32 && c.unicode() < 127 && !QStringLiteral("{}|=;,\"'").contains(c);
        });
        // eq <= 0 catches both an entry without '=' and one that starts with it, such as "=CW".
        if (eq <= 0 || w.value.isEmpty() || w.text.isEmpty() || !plain)
            throw Failure(QStringLiteral("bad value map entry \"%1\" in \"%2\" (write value=WORD)")
                              .arg(entry.trimmed(), arg));
        // Duplicates are compared with sameValue, so "1" and "1.0" in one map are rejected.
        for (const ScpiValueWord& other : a.map)
            if (sameValue(other.value, w.value))
                throw Failure(QStringLiteral("value %1 is mapped twice in \"%2\"").arg(w.value, arg));
        // Only an all-letter text gets short and long forms (for example "LOGarithmic" gives "LOG"
        // and "LOGARITHMIC"). Other texts, such as "+5", keep an empty longForm and are matched as
        // plain text.
        if (w.text.front().isLetter() &&
            std::all_of(w.text.cbegin(), w.text.cend(), [](QChar c) { return c.isLetter(); }))
            w.word = compileNode(w.text, false);
        a.map << w;
    }
}

// Splits a unit at its first whitespace into header and arguments. A '*' header is a common
// command whose single node takes no suffix; any other header is split at ':' after one leading
// colon is dropped. Each placeholder name, whether from a node suffix or from an argument, is
// appended to names.
ScpiUnitPattern compileUnit(QStringView unit, QStringList& names) {
    ScpiUnitPattern u;
    qsizetype blank = 0;
    while (blank < unit.size() && !unit[blank].isSpace()) ++blank;
    QStringView header = unit.left(blank);
    const QStringView args = unit.mid(blank).trimmed();
    u.query = header.endsWith(u'?');
    if (u.query) header.chop(1);
    if (header.startsWith(u'*')) {
        u.common = true;
        ScpiNodePattern n = compileNode(header.mid(1), false);
        // The star is folded into both forms so that nodeMatches can compare the whole sent word
        // against them.
        n.shortForm = n.longForm = u'*' + n.longForm;
        u.nodes << n;
    } else {
        if (header.startsWith(u':')) header = header.mid(1);
        for (QStringView node : header.split(u':')) {
            ScpiNodePattern n = compileNode(node, true);
            if (!n.suffixName.isEmpty()) names << n.suffixName;
            u.nodes << n;
        }
    }
    if (args.isEmpty()) return u;
    for (const QString& arg : splitArguments(args)) {
        ScpiArgPattern a;
        // Any brace marks a placeholder. An argument starting with a letter is a literal word with
        // short and long forms; anything else, such as "0", is kept only as text.
        if (arg.contains(u'{') || arg.contains(u'}')) {
            compilePlaceholder(arg, a);
            names << a.name;
        } else if (!arg.isEmpty() && arg.front().isLetter()) {
            a.literal = compileNode(arg, false);
        }
        // Checked after the branches, none of which handle an empty argument; "A 1,,2" throws
        // here.
        if (arg.isEmpty()) throw Failure(QStringLiteral("an empty argument"));
        a.text = arg;
        u.args << a;
    }
    return u;
}

// The sent node's letters and numeric suffix ("SENS12" -> "SENS", 12; none -> 1).
bool nodeMatches(const ScpiNodePattern& n, QStringView sent, QMap<QString, QString>& values) {
    // Example: sent "sens12" gives word "SENS" and digits "12". A node with suffixName "ch" then
    // stores ch=12, and a bare "sens" stores ch=1.
    qsizetype letters = sent.size();
    while (letters > 0 && sent[letters - 1].isDigit()) --letters;
    // A common command's node has no suffix, so the whole sent word, digits included, must equal
    // one of its forms.
    if (n.shortForm.startsWith(u'*')) letters = sent.size();
    const QString word = sent.left(letters).toString().toUpper();
    if (word != n.shortForm && word != n.longForm) return false;
    const QStringView digits = sent.mid(letters);
    if (!n.suffixName.isEmpty()) {
        values.insert(n.suffixName, digits.isEmpty() ? QStringLiteral("1") : digits.toString());
        return true;
    }
    // A bare word matches a node with no suffix or with suffix 1, since an omitted suffix means 1.
    // Digits sent to a node without a suffix never match.
    if (digits.isEmpty()) return n.suffix <= 1;
    bool ok = false;
    const int number = digits.toInt(&ok);
    return ok && n.suffix > 0 && number == n.suffix;
}

// The value whose word was sent, in short or long form and any case.
QString mappedValue(const ScpiArgPattern& a, const QString& sent) {
    // Words compare against short or long form in upper case; non-word texts compare whole,
    // ignoring case. An unknown word gives an empty string, which the caller still stores.
    const QString upper = sent.toUpper();
    for (const ScpiValueWord& w : a.map) {
        const bool word = !w.word.longForm.isEmpty();
        if (word ? (upper == w.word.shortForm || upper == w.word.longForm)
                 : sent.compare(w.text, Qt::CaseInsensitive) == 0)
            return w.value;
    }
    return {};
}

// Reads the sent unit as compileUnit read the pattern: the query mark must agree, the node counts
// must be equal and each node must match in turn. Arguments are split with SplitScpi and must be
// exactly as many as the pattern's. Values set by earlier units stay in values, and a later
// placeholder of the same name overwrites them.
bool unitMatches(const ScpiUnitPattern& u, QStringView sent, QMap<QString, QString>& values) {
    qsizetype blank = 0;
    while (blank < sent.size() && !sent[blank].isSpace()) ++blank;
    QStringView header = sent.left(blank);
    const QStringView args = sent.mid(blank).trimmed();
    const bool query = header.endsWith(u'?');
    if (query != u.query) return false;
    if (query) header.chop(1);
    // The leading colon is dropped only for non-common units, the same case in which compileUnit
    // dropped it.
    if (header.startsWith(u':') && !u.common) header = header.mid(1);
    const QList<QStringView> nodes = header.split(u':');
    if (nodes.size() != u.nodes.size()) return false;
    for (qsizetype i = 0; i < nodes.size(); ++i)
        if (!nodeMatches(u.nodes[i], nodes[i], values)) return false;
    const QStringList sentArgs = args.isEmpty() ? QStringList() : SplitScpi(args, u',');
    if (sentArgs.size() != u.args.size()) return false;
    for (qsizetype i = 0; i < sentArgs.size(); ++i) {
        const ScpiArgPattern& a = u.args[i];
        // A mapped placeholder stores its mapped value, and a plain one stores the unquoted string
        // or, when unquoted, the raw text. Literal words and other literals must match but store
        // nothing.
        if (!a.name.isEmpty() && !a.map.isEmpty()) {
            values.insert(a.name, mappedValue(a, sentArgs[i]));
        } else if (!a.name.isEmpty()) {
            const auto text = UnquoteScpi(sentArgs[i]);
            values.insert(a.name, text ? *text : sentArgs[i]);
        } else if (!a.literal.longForm.isEmpty()) {
            const QString word = sentArgs[i].toUpper();
            if (word != a.literal.shortForm && word != a.literal.longForm) return false;
        } else if (sentArgs[i].compare(a.text, Qt::CaseInsensitive) != 0) {
            return false;
        }
    }
    return true;
}

}  // namespace

// Without a map the value is returned unchanged. With one, the first entry equal by sameValue
// gives its text as written, so "3" or "3.0" gives "CW".
std::optional<QString> ScpiArgPattern::render(const QString& value) const {
    if (map.isEmpty()) return value;
    for (const ScpiValueWord& w : map)
        if (sameValue(w.value, value)) return w.text;
    return std::nullopt;
}

// Counts the units whose header ends in '?'; the table loader requires 0 for a setting and exactly
// 1 for a query.
int ScpiPattern::queries() const {
    int n = 0;
    for (const ScpiUnitPattern& u : units) n += u.query ? 1 : 0;
    return n;
}

ScpiPattern CompileScpiPattern(const QString& text) {
    ScpiPattern p;
    // Whitespace-only text is rejected up front, so it gets its own message instead of the one for
    // an empty unit.
    if (text.trimmed().isEmpty()) throw Failure(QStringLiteral("no command"));
    for (const QString& unit : SplitScpi(text, u';')) {
        if (unit.isEmpty()) throw Failure(QStringLiteral("an empty command between ';'"));
        p.units << compileUnit(unit, p.placeholders);
    }
    return p;
}

QStringList ScpiFirstWords(QStringView unit) {
    // Read as unitMatches and nodeMatches read a header, so that every
    // pattern they would match is found under one of these words.
    qsizetype blank = 0;
    while (blank < unit.size() && !unit[blank].isSpace()) ++blank;
    QStringView header = unit.left(blank);
    if (header.endsWith(u'?')) header.chop(1);
    if (header.startsWith(u':')) header = header.mid(1);
    const qsizetype colon = header.indexOf(u':');
    const QStringView node = colon < 0 ? header : header.left(colon);
    qsizetype letters = node.size();
    while (letters > 0 && node[letters - 1].isDigit()) --letters;
    // Example: ":SENSe2:FREQ:STAR 1e9" gives the first node "SENSe2" and the words ["SENSE",
    // "SENSE2"]; "*IDN?" gives only ["*IDN"].
    QStringList words{node.left(letters).toString().toUpper()};
    if (letters < node.size()) words << node.toString().toUpper();
    return words;
}

std::optional<QMap<QString, QString>> MatchScpiPattern(const ScpiPattern& pattern,
                                                        const QStringList& units, qsizetype at) {
    // Needs as many units from at onward as the pattern has; a negative at, or too few remaining
    // units, gives nothing.
    if (at < 0 || at + pattern.units.size() > units.size()) return std::nullopt;
    QMap<QString, QString> values;
    for (qsizetype i = 0; i < pattern.units.size(); ++i)
        if (!unitMatches(pattern.units[i], units[at + i], values)) return std::nullopt;
    return values;
}

}  // namespace marlix
