/*
 * Maps each setting's operation key to a getter that reads its current value from the simulated
 * analyzer's state. The getters return the value as text by argument name. The table is built
 * once. IsSetting and SettingValues look a key up in it, and SettingLimits gives frequency and
 * point bounds taken from the state's clamp. SettingReply turns such a value map into the reply
 * fields of a query unit, using the operation's argument types and the pattern's value words.
 * Values leave the getters in the program's form (ScpiBool, ScpiNumber, QString::number) and are
 * reformatted only in SettingReply.
 */
#include "sim/scpi_settings.h"

#include <QStringList>
#include <functional>

#include "instrument/scpi_text.h"
#include "sim/sim_state.h"

namespace marlix::sim {

namespace {

using State = SimulatedAnalyzer::State;
using Values = QMap<QString, QString>;
using Getter = std::function<Values(const State&, const Values&)>;

QString b(bool v) { return ScpiBool(v); }
QString d(double v) { return ScpiNumber(v); }
QString i(int v) { return QString::number(v); }

// The port comes from the header's placeholder and is 1 when the header has none. checkPort throws
// for a port that does not exist, so the getters can index with p - 1.
int port(const State& s, const Values& suffixes) {
    const int p = suffixes.value(QStringLiteral("port"), QStringLiteral("1")).toInt();
    s.checkPort(p);
    return p;
}

// The table is a function-local static, so it is built on the first call only. Its keys are the
// operation names the Sim objects pass to call(), so a setting's query reads the field its setter
// wrote.
const QHash<QString, Getter>& Getters() {
    // Center and span are not stored but derived from start and stop. For example, start 1e6 and
    // stop 3e6 read as center 2e6 and span 2e6, the same pair SetCenterFrequency and SetSpan work
    // from.
    static const QHash<QString, Getter> g{
        {"App.SetApplicationSwitch", [](const State& s, const Values&) { return Values{{"on", b(s.applicationSwitch)}}; }},
        {"App.ShowUiElement",
         [](const State& s, const Values& x) {
             // An element that was never shown or hidden reads as visible, and the element suffix
             // defaults to 1.
             return Values{{"visible", b(s.uiElements.value(x.value("element", "1").toInt(), true))}};
         }},
        {"App.SetApplicationVisible", [](const State& s, const Values&) { return Values{{"visible", b(s.applicationVisible)}}; }},
        {"App.SetApplicationOption", [](const State& s, const Values&) { return Values{{"on", b(s.applicationOption)}}; }},
        {"Channel.SetStartFrequency", [](const State& s, const Values&) { return Values{{"hz", d(s.channel.start)}}; }},
        {"Channel.SetStopFrequency", [](const State& s, const Values&) { return Values{{"hz", d(s.channel.stop)}}; }},
        {"Channel.SetCenterFrequency",
         [](const State& s, const Values&) { return Values{{"hz", d((s.channel.start + s.channel.stop) / 2)}}; }},
        {"Channel.SetSpan", [](const State& s, const Values&) { return Values{{"hz", d(s.channel.stop - s.channel.start)}}; }},
        {"Channel.SetCwFrequency", [](const State& s, const Values&) { return Values{{"hz", d(s.channel.cw)}}; }},
        {"Channel.SetIfBandwidth", [](const State& s, const Values&) { return Values{{"hz", d(s.channel.ifBandwidth)}}; }},
        {"Channel.SetNumberOfPoints", [](const State& s, const Values&) { return Values{{"points", i(s.channel.points)}}; }},
        {"Channel.SetSweepType", [](const State& s, const Values&) { return Values{{"type", i(s.channel.sweepType)}}; }},
        {"Channel.SetPortPower",
         [](const State& s, const Values& x) { return Values{{"dbm", d(s.channel.portPower[port(s, x) - 1])}}; }},
        {"Channel.SetChannelSwitch", [](const State& s, const Values&) { return Values{{"on", b(s.channel.on)}}; }},
        {"Channel.SetSweepGenerationMode",
         [](const State& s, const Values&) { return Values{{"mode", i(s.channel.generationMode)}}; }},
        {"Channel.SetDwellTime", [](const State& s, const Values&) { return Values{{"seconds", d(s.channel.dwell)}}; }},
        {"Channel.SetAveraging", [](const State& s, const Values&) { return Values{{"on", b(s.channel.averaging)}}; }},
        {"Channel.SetAveragingFactor",
         [](const State& s, const Values&) { return Values{{"factor", i(s.channel.averagingFactor)}}; }},
        {"Channel.SetFastSweepMode", [](const State& s, const Values&) { return Values{{"on", b(s.channel.fastMode)}}; }},
        {"Channel.SetExtendedChannelSetting",
         [](const State& s, const Values&) { return Values{{"setting", i(s.channel.extendedSetting)}}; }},
        {"Measurement.SetParameter",
         [](const State& s, const Values&) {
             // The receiver is kept as text and returned unchanged. SettingReply quotes it unless
             // the pattern maps it to a word.
             return Values{{"receiver", s.measurement.receiver}, {"sourcePort", i(s.measurement.sourcePort)}};
         }},
        {"Measurement.SetTraceMath", [](const State& s, const Values&) { return Values{{"mode", i(s.measurement.traceMath)}}; }},
        {"Display.SetScalePerDivision",
         [](const State& s, const Values&) { return Values{{"db", d(s.measurement.scalePerDivision)}}; }},
        {"Display.SetReferencePosition",
         [](const State& s, const Values&) { return Values{{"division", d(s.measurement.referencePosition)}}; }},
        {"Limits.SetPortPowerLimitEnabled",
         [](const State& s, const Values& x) { return Values{{"enabled", b(s.powerLimits[port(s, x) - 1].enabled)}}; }},
        {"Window.SetWindowTitle", [](const State& s, const Values&) { return Values{{"title", s.windowTitle}}; }},
    };
    return g;
}

// A name the operation does not declare counts as text, so SettingReply quotes its value.
ScpiType typeOf(const ScpiOperation& op, const QString& name) {
    for (const ScpiArgument& a : op.args)
        if (name == QLatin1String(a.name)) return a.type;
    return ScpiType::Text;
}

// When both sides parse as numbers they compare by value, so a map word for "0" matches a value
// "0.0" or "+0". Otherwise, including when only one side parses, they compare as case-insensitive
// text.
bool sameValue(const QString& a, const QString& b) {
    bool okA = false, okB = false;
    const double x = a.toDouble(&okA), y = b.toDouble(&okB);
    return okA && okB ? x == y : a.compare(b, Qt::CaseInsensitive) == 0;
}

}  // namespace

bool IsSetting(const QString& key) { return Getters().contains(key); }

// Gives nothing when the key has no getter. A getter can throw through checkPort for a bad port
// suffix.
std::optional<Values> SettingValues(const QString& key, const State& s, const Values& suffixes) {
    const auto it = Getters().constFind(key);
    if (it == Getters().cend()) return std::nullopt;
    return (*it)(s, suffixes);
}

// Bounds come from the state's clamp: clamping 0 gives the lowest frequency and 1e300 the highest.
// All four frequency settings share these bounds, span runs from 0 to high - low, and points run
// from 1 to kMaxPoints. Any other key has no limits.
std::optional<Values> SettingLimits(const QString& key, const State& s, bool most) {
    const double low = s.clampFrequency(0);
    const double high = s.clampFrequency(1e300);
    for (const char* frequency : {"Channel.SetStartFrequency", "Channel.SetStopFrequency",
                                  "Channel.SetCenterFrequency", "Channel.SetCwFrequency"})
        if (key == QLatin1String(frequency)) return Values{{"hz", d(most ? high : low)}};
    if (key == u"Channel.SetSpan") return Values{{"hz", d(most ? high - low : 0)}};
    if (key == u"Channel.SetNumberOfPoints") return Values{{"points", i(most ? kMaxPoints : 1)}};
    return std::nullopt;
}

// Argument patterns are walked in order. One without a name is literal text, copied in short form
// when it has a long form. A named one takes its value from values, and a missing value comes back
// empty.
QString SettingReply(const ScpiOperation& op, const ScpiUnitPattern& unit, const Values& values) {
    QStringList fields;
    for (const ScpiArgPattern& a : unit.args) {
        if (a.name.isEmpty()) {
            fields << (a.literal.longForm.isEmpty() ? a.text : a.literal.shortForm);
            continue;
        }
        const QString raw = values.value(a.name);
        // With a value map, the last word whose value matches wins. When no word matches, the raw
        // value is sent as it stands.
        if (!a.map.isEmpty()) {
            QString word = raw;
            for (const ScpiValueWord& w : a.map)
                if (sameValue(w.value, raw)) word = w.word.longForm.isEmpty() ? w.text : w.word.shortForm;
            fields << word;
            continue;
        }
        // Numbers are put in the instrument's number form and text is quoted. Any other type
        // passes through raw.
        switch (typeOf(op, a.name)) {
            case ScpiType::Number:
                fields << InstrumentNumber(raw.toDouble());
                break;
            case ScpiType::Text:
                fields << QuoteScpi(raw);
                break;
            default:
                fields << raw;
        }
    }
    return fields.join(u',');
}

}  // namespace marlix::sim
