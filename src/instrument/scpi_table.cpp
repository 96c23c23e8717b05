/*
 * Holds the fixed list of analyzer operations and loads a JSON table that maps each operation key
 * to a SCPI command pattern or to null. parse checks every entry against ScpiOperations, compiles
 * it with CompileScpiPattern and requires every operation to be present. It then builds byLength_,
 * ordered by number of units, and byFirstWord_, which files those keys under the first node's
 * short and long forms. command fills a pattern's placeholders to produce the text to send, while
 * pattern and keysStartingLike serve a reader that matches incoming units.
 */
#include "instrument/scpi_table.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <algorithm>

#include "instrument/errors.h"
#include "instrument/scpi_text.h"

namespace marlix {

namespace {

using T = ScpiType;

// Qt resource path of the table built into the program; it is also reported as that table's
// source.
const QString kBuiltIn = QStringLiteral(":/marlix/scpi_table.json");

}  // namespace

const QList<ScpiOperation>& ScpiOperations() {
    // Built on first call and shared afterwards. Its order is the order parse uses to fill
    // byLength_, and so the order that ties keep after sorting; operations with a reply type are
    // queries, the rest are settings.
    static const QList<ScpiOperation> operations{
        {"App.SetApplicationSwitch", {{"on", T::Bool}}},
        {"App.Preset", {}},
        {"App.ShowUiElement", {{"element", T::Integer}, {"visible", T::Bool}}},
        {"App.SetApplicationVisible", {{"visible", T::Bool}}},
        {"App.SetApplicationOption", {{"on", T::Bool}}},
        {"App.GetIdentity", {}, T::Text},
        {"App.GetOptions", {}, T::Text},
        {"App.GetNumberOfPorts", {}, T::Integer},
        {"App.CreateMeasurement",
         {{"channel", T::Integer}, {"receiver", T::Text}, {"sourcePort", T::Integer},
          {"window", T::Integer}}},
        {"Channel.SetStartFrequency", {{"hz", T::Number}}},
        {"Channel.SetStopFrequency", {{"hz", T::Number}}},
        {"Channel.SetCenterFrequency", {{"hz", T::Number}}},
        {"Channel.SetSpan", {{"hz", T::Number}}},
        {"Channel.SetCwFrequency", {{"hz", T::Number}}},
        {"Channel.GetStopFrequency", {}, T::Number},
        {"Channel.SetIfBandwidth", {{"hz", T::Number}}},
        {"Channel.SetNumberOfPoints", {{"points", T::Integer}}},
        {"Channel.SetSweepType", {{"type", T::Integer}}},
        {"Channel.GetPortPower", {{"port", T::Integer}}, T::Number},
        {"Channel.SetPortPower", {{"port", T::Integer}, {"dbm", T::Number}}},
        {"Channel.SetChannelSwitch", {{"on", T::Bool}}},
        {"Channel.TriggerSingleSweep", {{"wait", T::Bool}}},
        {"Channel.SetSweepGenerationMode", {{"mode", T::Integer}}},
        {"Channel.SetDwellTime", {{"seconds", T::Number}}},
        {"Channel.SetAveraging", {{"on", T::Bool}}},
        {"Channel.SetAveragingFactor", {{"factor", T::Integer}}},
        {"Channel.RestartAveraging", {}},
        {"Channel.TriggerSweeps", {{"count", T::Integer}, {"wait", T::Bool}}},
        {"Channel.SetFastSweepMode", {{"on", T::Bool}}},
        {"Channel.SetExtendedChannelSetting", {{"setting", T::Integer}}},
        {"Measurement.SetParameter", {{"receiver", T::Text}, {"sourcePort", T::Integer}}},
        {"Measurement.GetTraceMean", {}, T::Number},
        {"Measurement.GetTracePeakToPeak", {}, T::Number},
        {"Measurement.SetTraceMath", {{"mode", T::Integer}}},
        {"Measurement.StoreTraceToMemory", {}},
        {"Display.SetScalePerDivision", {{"db", T::Number}}},
        {"Display.SetReferencePosition", {{"division", T::Number}}},
        {"Marker.SearchMinimum", {{"marker", T::Integer}}},
        {"Marker.SearchMaximum", {{"marker", T::Integer}}},
        {"Marker.GetMarkerValue", {{"marker", T::Integer}, {"part", T::Integer}}, T::Number},
        {"Limits.GetPortPowerLimitEnabled", {{"port", T::Integer}}, T::Bool},
        {"Limits.GetPortPowerLimit", {{"port", T::Integer}}, T::Number},
        {"Limits.SetPortPowerLimitEnabled", {{"port", T::Integer}, {"enabled", T::Bool}}},
        {"Window.SetWindowTitle", {{"title", T::Text}}},
    };
    return operations;
}

const ScpiOperation* FindScpiOperation(const QString& key) {
    // Linear search by exact, case-sensitive key; an unknown key gives nullptr.
    for (const ScpiOperation& op : ScpiOperations())
        if (key == QLatin1String(op.key)) return &op;
    return nullptr;
}

QString ScpiNumber(double value) {
    // FloatingPointShortest gives the fewest digits that parse back to the same double, so 0.1 is
    // sent as "0.1" and not as a long expansion.
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QString ScpiBool(bool value) { return value ? QStringLiteral("1") : QStringLiteral("0"); }

ScpiTable ScpiTable::fromEnvironment() {
    // An unset variable and an empty one both select the built-in table.
    const QString path = qEnvironmentVariable("MARLIX_SCPI_TABLE");
    return path.isEmpty() ? builtIn() : load(path);
}

ScpiTable ScpiTable::builtIn() { return load(kBuiltIn); }

QString BuiltInScpiTableName() { return kBuiltIn; }

ScpiTable ScpiTable::load(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Failure(
            QStringLiteral("SCPI table %1: cannot be read: %2").arg(path, file.errorString()));
    return parse(file.readAll(), path);
}

ScpiTable ScpiTable::parse(const QByteArray& json, const QString& source) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    // Both a syntax error and a valid document whose top level is not an object are rejected, each
    // with its own reason.
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        throw Failure(QStringLiteral("SCPI table %1: not a JSON object: %2")
                          .arg(source, error.error != QJsonParseError::NoError
                                           ? error.errorString()
                                           : QStringLiteral("the top level is no object")));
    const QJsonObject object = doc.object();
    ScpiTable table;
    table.source_ = source;
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QString key = it.key();
        const ScpiOperation* op = FindScpiOperation(key);
        if (!op)
            throw Failure(QStringLiteral("SCPI table %1: key \"%2\" is no operation of the "
                                         "analyzer")
                              .arg(source, key));
        // Only settings may be null, because a query's answer is needed. A null key gets no text
        // and no pattern.
        if (it.value().isNull()) {
            if (op->reply != ScpiType::None)
                throw Failure(QStringLiteral("SCPI table %1: key \"%2\": a query cannot be null "
                                             "(the program needs its answer)")
                                  .arg(source, key));
            table.nulls_.insert(key);
            continue;
        }
        if (!it.value().isString())
            throw Failure(QStringLiteral("SCPI table %1: key \"%2\" must be a string or null")
                              .arg(source, key));
        const QString text = it.value().toString();
        ScpiPattern pattern;
        // Rethrown with the file and key prefixed, so the message points at the entry at fault.
        try {
            pattern = CompileScpiPattern(text);
        } catch (const Failure& f) {
            throw Failure(QStringLiteral("SCPI table %1: key \"%2\": %3")
                              .arg(source, key, f.description()));
        }
        // Every placeholder must name one of the operation's arguments; an argument that the
        // pattern never uses is allowed.
        for (const QString& name : pattern.placeholders) {
            const bool known = std::any_of(op->args.begin(), op->args.end(), [&](const ScpiArgument& a) {
                return name == QLatin1String(a.name);
            });
            if (!known)
                throw Failure(QStringLiteral("SCPI table %1: key \"%2\": bad placeholder {%3}")
                                  .arg(source, key, name));
        }
        const int queries = pattern.queries();
        // A setting must contain no query unit, and a query exactly one, such as a header ending
        // in "STOP?" for Channel.GetStopFrequency.
        if (queries != (op->reply == ScpiType::None ? 0 : 1))
            throw Failure(QStringLiteral("SCPI table %1: key \"%2\": %3")
                              .arg(source, key,
                                   op->reply == ScpiType::None
                                       ? QStringLiteral("a setting must not be a query")
                                       : QStringLiteral("needs exactly one query (a header "
                                                        "ending in ?)")));
        table.text_.insert(key, text);
        table.patterns_.insert(key, pattern);
    }
    // A second pass over all operations requires each to appear as text or null. JSON key order
    // plays no part, since byLength_ follows ScpiOperations.
    for (const ScpiOperation& op : ScpiOperations()) {
        const QString key = QLatin1String(op.key);
        if (table.nulls_.contains(key)) continue;
        if (!table.text_.contains(key))
            throw Failure(
                QStringLiteral("SCPI table %1: key \"%2\" is missing").arg(source, key));
        table.byLength_ << key;
    }
    // stable_sort keeps the ScpiOperations order among equal unit counts, so a two-unit command is
    // tried before a one-unit command that could match its first part.
    std::stable_sort(table.byLength_.begin(), table.byLength_.end(),
                     [&](const QString& a, const QString& b) {
                         return table.patterns_[a].units.size() > table.patterns_[b].units.size();
                     });
    for (const QString& key : table.byLength_) {
        // Each pattern has at least one unit with one node, since compiling rejects empty units
        // and empty nodes. A first node "SENSe1" files the key under "SENS" and "SENSE"; a word
        // whose two forms are equal is filed once.
        const ScpiNodePattern& first = table.patterns_[key].units.first().nodes.first();
        table.byFirstWord_[first.shortForm] << key;
        if (first.longForm != first.shortForm) table.byFirstWord_[first.longForm] << key;
    }
    return table;
}

const ScpiPattern& ScpiTable::pattern(const QString& key) const {
    const auto it = patterns_.constFind(key);
    // Null and unknown keys have no pattern, so asking for one is a caller error.
    if (it == patterns_.cend()) throw std::logic_error("no such SCPI operation");
    return *it;
}

QStringList ScpiTable::keysStartingLike(QStringView unit) const {
    const QStringList words = ScpiFirstWords(unit);
    QStringList keys = byFirstWord_.value(words.first());
    if (words.size() < 2) return keys;
    // A word with digits and without them: both lists, in the table's order.
    const QStringList more = byFirstWord_.value(words.last());
    if (more.isEmpty()) return keys;
    QStringList both;
    // Walking byLength_ and keeping keys found in either list merges the two lists without
    // duplicates and in the table's order.
    for (const QString& key : byLength_)
        if (keys.contains(key) || more.contains(key)) both << key;
    return both;
}

// For an unknown or null key the table text is returned as is, which is empty. Otherwise arguments
// pair with values by position: extra values are ignored, and a missing value leaves its
// placeholder in place.
QString ScpiTable::command(const QString& key, const QStringList& values) const {
    const ScpiOperation* op = FindScpiOperation(key);
    QString out = text_.value(key);
    if (!op || out.isEmpty()) return out;
    const ScpiPattern& p = pattern(key);
    for (qsizetype i = 0; i < op->args.size() && i < values.size(); ++i) {
        const ScpiArgument& a = op->args[i];
        const QString name = QLatin1String(a.name);
        // A line feed would end the command early: a string keeps to one line.
        QString value = values[i];
        // Quoting doubles any '"', so ab"c goes out as "ab""c".
        if (a.type == ScpiType::Text)
            value = QuoteScpi(value.replace(QLatin1Char('\r'), QLatin1Char(' '))
                                  .replace(QLatin1Char('\n'), QLatin1Char(' ')));
        for (const ScpiUnitPattern& unit : p.units)
            for (const ScpiArgPattern& arg : unit.args) {
                // A mapped placeholder is rendered from the raw value, not the quoted one, and its
                // whole written form "{name|...}" is replaced by the word. For example,
                // Channel.SetSweepType with value "3" and "{type|0=LIN,3=CW}" gives "CW".
                if (arg.name != name || arg.map.isEmpty()) continue;
                const auto word = arg.render(values[i]);
                if (!word) {
                    QStringList known;
                    for (const ScpiValueWord& w : arg.map) known << w.value;
                    throw AnalyzerError(
                        QStringLiteral("The SCPI table %1 has no word for %2 %3 of %4 (it has "
                                       "%5)")
                            .arg(source_, name, values[i], key, known.join(QStringLiteral(", "))));
                }
                out.replace(arg.text, *word);
            }
        // Plain "{name}" occurrences take the number or quoted string; a mapped form was already
        // replaced above, so it is not found here.
        out.replace(QLatin1Char('{') + name + QLatin1Char('}'), value);
    }
    return out;
}

}  // namespace marlix
