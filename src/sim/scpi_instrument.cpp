/*
 * Runs SCPI text lines against the simulated analyzer's shared state. execute splits a line into
 * units and tries each in a fixed order: common commands, single-unit table commands, held parts
 * of multi-unit commands, the last part that completes one, continuous-initiation and data-format
 * settings, setting queries and trace reads. A unit none of these understand, even after trying
 * higher subsystems, goes to the simulated parser. Table operations run through handlers_, keyed
 * by "Object.Operation", which build a Sim object on the shared state for each call. Bad arguments
 * and analyzer errors are caught and queued as SCPI error entries instead of answered.
 */
#include "sim/scpi_instrument.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "instrument/scpi_text.h"
#include "sim/sim_objects.h"
#include "sim/scpi_line.h"
#include "sim/scpi_settings.h"
#include "sim/scpi_units.h"
#include "sim/sim_state.h"

namespace marlix::sim {

namespace {

// An argument that is no value of its kind: -224, as an instrument says it.
struct BadArgument {};

const QString kIllegalValue = QStringLiteral("-224,\"Illegal parameter value\"");
const QString kInitIgnored = QStringLiteral("-213,\"Init ignored\"");
const QString kTooLong = QStringLiteral("-223,\"Too much data\"");

// Instrument settings that are no operation of the analyzer interface, yet
// change how it answers: continuous initiation, and the data format.
const ScpiPattern& continuousPattern() {
    static const ScpiPattern p = CompileScpiPattern(QStringLiteral("INITiate1:CONTinuous {on}"));
    return p;
}

const ScpiPattern& continuousQuery() {
    static const ScpiPattern p = CompileScpiPattern(QStringLiteral("INITiate1:CONTinuous?"));
    return p;
}

const ScpiPattern& formatPattern() {
    static const ScpiPattern p = CompileScpiPattern(QStringLiteral("FORMat:DATA {form}"));
    return p;
}

const ScpiPattern& formatQuery() {
    static const ScpiPattern p = CompileScpiPattern(QStringLiteral("FORMat:DATA?"));
    return p;
}

std::optional<bool> onOff(const QString& text) {
    const QString t = text.toUpper();
    if (t == u"1" || t == u"ON") return true;
    if (t == u"0" || t == u"OFF") return false;
    return std::nullopt;
}

// Applies "INIT:CONT ON|OFF" when `unit` is one; false when it is not.
bool setContinuous(SimulatedAnalyzer::State& s, const QString& unit) {
    // The unit is matched alone as a one-unit list. A value other than 1, 0, ON or OFF still
    // counts as handled and queues -224.
    const auto values = MatchScpiPattern(continuousPattern(), QStringList{unit}, 0);
    if (!values) return false;
    const auto on = onOff(values->value(QStringLiteral("on")));
    if (on)
        s.channel.continuous = *on;
    else
        QueueError(s, kIllegalValue);
    return true;
}

QString failure(const AnalyzerError& e) {
    // An analyzer error becomes a -200 entry, with its description flattened to one line and
    // quoted.
    return QStringLiteral("-200,") + QuoteScpi(OneLine(e.description()));
}

// The points one operation sweeps or walks through, before it runs.
qint64 workOf(const QString& key, const QMap<QString, QString>& values, int points) {
    if (key == u"Channel.TriggerSweeps") {
        const double count = values.value(QStringLiteral("count")).toDouble();
        // The count is clamped to [0, 1e6] before multiplying. For example, count 3 at 201 points
        // costs 603 points, and a non-numeric count gives 0.
        return static_cast<qint64>(std::clamp(count, 0.0, 1e6)) * points;
    }
    static const QStringList sweeping{"Channel.TriggerSingleSweep", "Measurement.StoreTraceToMemory",
                                      "Measurement.GetTraceMean", "Measurement.GetTracePeakToPeak",
                                      "Marker.SearchMinimum", "Marker.SearchMaximum",
                                      "Marker.GetMarkerValue"};
    // Any operation not listed costs no points, so only sweeps and trace or marker reads count
    // toward the per-line limit.
    return sweeping.contains(key) ? points : 0;
}

}  // namespace

struct ScpiInstrument::Call {
    const ScpiOperation& op;
    const QMap<QString, QString>& values;
    bool waits;  // "*OPC?" or "*WAI" follows in the line

    QString text(const char* name) const { return values.value(QLatin1String(name)); }
    bool given(const char* name) const { return values.contains(QLatin1String(name)); }
    double number(const char* name) const {
        bool ok = false;
        const double v = text(name).toDouble(&ok);
        if (!ok || !std::isfinite(v)) throw BadArgument{};
        return v;
    }
    int integer(const char* name) const {
        if (!given(name)) return 1;  // a suffix left out is 1
        const double v = number(name);
        // Bounding the magnitude before the cast keeps it in int range; both 2.5 and 1e12 throw
        // BadArgument.
        if (v != std::floor(v) || std::abs(v) > std::numeric_limits<int>::max()) throw BadArgument{};
        return static_cast<int>(v);
    }
    bool boolean(const char* name) const {
        // An omitted "wait" is true only when "*OPC?" or "*WAI" follows in the line; any other
        // omitted boolean is false.
        if (!given(name)) return QLatin1String(name) == QLatin1String("wait") && waits;
        const QString t = text(name).toUpper();
        if (t == u"1" || t == u"ON") return true;
        if (t == u"0" || t == u"OFF") return false;
        throw BadArgument{};
    }
};

ScpiInstrument::ScpiInstrument(std::shared_ptr<SimulatedAnalyzer::State> state, ScpiTable table)
    : s_(std::move(state)), table_(std::move(table)) {
    // Each lambda holds its own copy of the shared_ptr, so the handlers keep the state alive and
    // build a fresh Sim object on every call.
    auto s = s_;
    auto app = [s] { return SimApplication(s); };
    auto ch = [s] { return SimChannel(s); };
    auto meas = [s] { return SimMeasurement(s); };
    auto lim = [s] { return SimLimits(s); };
    // Wraps a handler with nothing to answer so it returns an empty string; run() forwards results
    // only for operations whose reply type is not None.
    auto none = [](auto&& f) { return [f](Call& c) { f(c); return QString(); }; };
    auto n = [](double v) { return InstrumentNumber(v); };
    QHash<QString, Handler>& h = handlers_;
    h["App.SetApplicationSwitch"] = none([=](Call& c) { app().SetApplicationSwitch(c.boolean("on")); });
    h["App.Preset"] = none([=](Call&) { app().Preset(); });
    h["App.ShowUiElement"] = none([=](Call& c) {
        app().ShowUiElement(c.integer("element"), c.boolean("visible"));
    });
    h["App.SetApplicationVisible"] =
        none([=](Call& c) { app().SetApplicationVisible(c.boolean("visible")); });
    h["App.SetApplicationOption"] = none([=](Call& c) { app().SetApplicationOption(c.boolean("on")); });
    h["App.GetIdentity"] = [=](Call&) { return app().GetIdentity(); };
    h["App.GetOptions"] = [=](Call&) { return app().GetOptions(); };
    h["App.GetNumberOfPorts"] = [=](Call&) { return QString::number(app().GetNumberOfPorts()); };
    h["App.CreateMeasurement"] = none([=](Call& c) {
        app().CreateMeasurement(c.integer("channel"), c.text("receiver"), c.integer("sourcePort"),
                                c.integer("window"));
    });
    h["Channel.SetStartFrequency"] = none([=](Call& c) { ch().SetStartFrequency(c.number("hz")); });
    h["Channel.SetStopFrequency"] = none([=](Call& c) { ch().SetStopFrequency(c.number("hz")); });
    h["Channel.SetCenterFrequency"] = none([=](Call& c) { ch().SetCenterFrequency(c.number("hz")); });
    h["Channel.SetSpan"] = none([=](Call& c) { ch().SetSpan(c.number("hz")); });
    h["Channel.SetCwFrequency"] = none([=](Call& c) { ch().SetCwFrequency(c.number("hz")); });
    h["Channel.GetStopFrequency"] = [=](Call&) { return n(ch().GetStopFrequency()); };
    h["Channel.SetIfBandwidth"] = none([=](Call& c) { ch().SetIfBandwidth(c.number("hz")); });
    h["Channel.SetNumberOfPoints"] = none([=](Call& c) { ch().SetNumberOfPoints(c.integer("points")); });
    h["Channel.SetSweepType"] = none([=](Call& c) { ch().SetSweepType(c.integer("type")); });
    h["Channel.GetPortPower"] = [=](Call& c) { return n(ch().GetPortPower(c.integer("port"))); };
    h["Channel.SetPortPower"] = none([=](Call& c) {
        ch().SetPortPower(c.integer("port"), c.number("dbm"));
    });
    h["Channel.SetChannelSwitch"] = none([=](Call& c) { ch().SetChannelSwitch(c.boolean("on")); });
    h["Channel.TriggerSingleSweep"] = none([=](Call& c) { ch().TriggerSingleSweep(c.boolean("wait")); });
    h["Channel.SetSweepGenerationMode"] =
        none([=](Call& c) { ch().SetSweepGenerationMode(c.integer("mode")); });
    h["Channel.SetDwellTime"] = none([=](Call& c) { ch().SetDwellTime(c.number("seconds")); });
    h["Channel.SetAveraging"] = none([=](Call& c) { ch().SetAveraging(c.boolean("on")); });
    h["Channel.SetAveragingFactor"] =
        none([=](Call& c) { ch().SetAveragingFactor(c.integer("factor")); });
    h["Channel.RestartAveraging"] = none([=](Call&) { ch().RestartAveraging(); });
    h["Channel.TriggerSweeps"] = none([=](Call& c) {
        ch().TriggerSweeps(c.integer("count"), c.boolean("wait"));
    });
    h["Channel.SetFastSweepMode"] = none([=](Call& c) { ch().SetFastSweepMode(c.boolean("on")); });
    h["Channel.SetExtendedChannelSetting"] =
        none([=](Call& c) { ch().SetExtendedChannelSetting(c.integer("setting")); });
    h["Measurement.SetParameter"] = none([=](Call& c) {
        meas().SetParameter(c.text("receiver"), c.integer("sourcePort"));
    });
    h["Measurement.GetTraceMean"] = [=](Call&) { return n(meas().GetTraceMean()); };
    h["Measurement.GetTracePeakToPeak"] = [=](Call&) { return n(meas().GetTracePeakToPeak()); };
    h["Measurement.SetTraceMath"] = none([=](Call& c) { meas().SetTraceMath(c.integer("mode")); });
    h["Measurement.StoreTraceToMemory"] = none([=](Call&) { meas().StoreTraceToMemory(); });
    h["Display.SetScalePerDivision"] =
        none([=](Call& c) { SimDisplay(s).SetScalePerDivision(c.number("db")); });
    h["Display.SetReferencePosition"] =
        none([=](Call& c) { SimDisplay(s).SetReferencePosition(c.number("division")); });
    h["Marker.SearchMinimum"] =
        none([=](Call& c) { SimMarker(s, c.integer("marker")).SearchMinimum(); });
    h["Marker.SearchMaximum"] =
        none([=](Call& c) { SimMarker(s, c.integer("marker")).SearchMaximum(); });
    h["Marker.GetMarkerValue"] = [=](Call& c) {
        return n(SimMarker(s, c.integer("marker")).GetMarkerValue(c.integer("part")));
    };
    h["Limits.GetPortPowerLimitEnabled"] = [=](Call& c) {
        return ScpiBool(lim().GetPortPowerLimitEnabled(c.integer("port")));
    };
    h["Limits.GetPortPowerLimit"] = [=](Call& c) { return n(lim().GetPortPowerLimit(c.integer("port"))); };
    h["Limits.SetPortPowerLimitEnabled"] = none([=](Call& c) {
        lim().SetPortPowerLimitEnabled(c.integer("port"), c.boolean("enabled"));
    });
    h["Window.SetWindowTitle"] = none([=](Call& c) { SimWindow(s).SetWindowTitle(c.text("title")); });

    // What the table's commands make of single units.
    for (const QString& key : table_.keysByLength()) {
        const ScpiPattern& p = table_.pattern(key);
        const qsizetype last = p.units.size() - 1;
        for (qsizetype j = 0; j < last; ++j) {
            parts_ << Part{key, j, OneUnit(p.units[j])};
            if (!p.units[j].query && !p.units[j].args.isEmpty())
                settingQueries_ << SettingQuery{key, j, QueryOf(p.units[j])};
        }
        if (last > 0) joined_ << Joined{key, OneUnit(p.units[last])};
        if (last == 0 && !p.units[0].query && !p.units[0].args.isEmpty() && IsSetting(key))
            settingQueries_ << SettingQuery{key, -1, QueryOf(p.units[0])};
    }
}

QString ScpiInstrument::dispatch(const QString& key, Call& call) {
    const auto it = handlers_.constFind(key);
    // Every table key needs an entry in handlers_; a missing one is raised as a logic error, not
    // queued as an SCPI error.
    if (it == handlers_.cend()) throw std::logic_error("SCPI table operation without a handler");
    return (*it)(call);
}

void ScpiInstrument::tooLong() { QueueError(*s_, kTooLong); }

ScpiInstrument::Reply ScpiInstrument::execute(const QString& text) {
    Line line;
    line.s = s_.get();
    // ResolveScpiUnits gives each unit its strict path plus a list of higher subsystem paths to
    // try.
    const ResolvedUnits resolved = ResolveScpiUnits(SplitScpi(text, u';'));
    line.units = resolved.units;
    for (const QString& unit : line.units) line.headers << UnitHeader(unit);
    for (qsizetype i = 0; i < line.units.size(); ++i) {
        const QString strict = line.units[i];
        // Empty units, such as the one left by a trailing ';', are skipped without an error.
        if (strict.isEmpty() || understood(line, i)) continue;
        // SCPI's path read strictly names nothing here: the script may mean
        // a subsystem above it, the nearest that names something.
        QString known = strict;
        // The search runs only when the parser does not know the strict unit. A higher path this
        // instrument understands ends the search and leaves nothing for the parser; one the parser
        // knows is kept for it.
        for (qsizetype k = 0; !ScpiParserKnows(strict) && k < resolved.higher[i].size(); ++k) {
            const QString& higher = resolved.higher[i][k];
            line.units[i] = higher;
            line.headers[i] = UnitHeader(higher);
            if (understood(line, i)) {
                known.clear();
                break;
            }
            if (ScpiParserKnows(higher)) {
                known = higher;
                break;
            }
        }
        // The strict form is put back. If no higher path was found, known still holds the strict
        // unit, so the parser gets it and answers it or queues its error.
        line.units[i] = strict;
        line.headers[i] = UnitHeader(strict);
        if (!known.isEmpty()) parser(line, known);
    }
    // The answers of all queries in the line are joined by ';' into one reply.
    return Reply{line.any, line.answers.join(u';')};
}

bool ScpiInstrument::understood(Line& line, qsizetype i) {
    const QString& unit = line.units[i];
    // The first handler that accepts the unit wins, so the order of these tests decides which
    // reading of an ambiguous unit is taken.
    if (common(line, i) || tableCommand(line, i) || holdPart(unit) || completePart(line, i))
        return true;
    if (setContinuous(*s_, unit)) return true;
    if (MatchScpiPattern(continuousQuery(), QStringList{unit}, 0)) {
        line.answer(ScpiBool(s_->channel.continuous));
        return true;
    }
    if (const auto form = MatchScpiPattern(formatPattern(), QStringList{unit}, 0)) {
        // Replies are text; a binary format is not offered.
        const QString f = form->value(QStringLiteral("form")).toUpper();
        // Only the ASCII forms are accepted, with or without ",0"; any other form queues -224 but
        // still counts as handled.
        if (f != u"ASC" && f != u"ASCII" && f != u"ASC,0" && f != u"ASCII,0")
            QueueError(*s_, kIllegalValue);
        return true;
    }
    if (MatchScpiPattern(formatQuery(), QStringList{unit}, 0)) {
        line.answer(QStringLiteral("ASC,0"));
        return true;
    }
    return settingQuery(line, unit) || traceRead(line, unit);
}

bool ScpiInstrument::tableCommand(Line& line, qsizetype i) {
    const QStringList unit{line.units[i]};
    for (const QString& key : table_.keysStartingLike(unit.first())) {
        const ScpiPattern& pattern = table_.pattern(key);
        // Multi-unit patterns are skipped here; they are assembled through holdPart and
        // completePart.
        if (pattern.units.size() != 1) continue;
        if (const auto values = MatchScpiPattern(pattern, unit, 0)) {
            run(line, key, *values, i);
            return true;
        }
    }
    return false;
}

bool ScpiInstrument::holdPart(const QString& unit) {
    for (const Part& part : parts_) {
        const auto values = MatchScpiPattern(part.pattern, QStringList{unit}, 0);
        if (!values) continue;
        // A part with suffixes out of range is consumed without being stored.
        if (!suffixesInRange(part.pattern, *values)) return true;
        // The part is keyed by its unit signature, so the completing unit with the same suffix
        // values finds it; a later part with the same signature replaces it.
        s_->heldParts.insert(UnitSignature(part.pattern.units[0], *values), unit);
        setContinuous(*s_, unit);
        return true;
    }
    return false;
}

bool ScpiInstrument::completePart(Line& line, qsizetype i) {
    const QString& unit = line.units[i];
    bool lastOfSome = false;
    for (const Joined& j : joined_) {
        const auto lastValues = MatchScpiPattern(j.last, QStringList{unit}, 0);
        if (!lastValues) continue;
        lastOfSome = true;
        const ScpiPattern& pattern = table_.pattern(j.key);
        QStringList units;
        for (qsizetype k = 0; k + 1 < pattern.units.size(); ++k)
            units << s_->heldParts.value(UnitSignature(pattern.units[k], *lastValues));
        units << unit;
        if (const auto values = MatchScpiPattern(pattern, units, 0)) {
            run(line, j.key, *values, i);
            return true;
        }
    }
    // A unit that is the last part of no pattern is left to the other handlers. One that is a last
    // part but lacks its parts is consumed and queues an error.
    if (!lastOfSome) return false;
    // The part that carries the operation, without the parts it needs.
    if (line.headers[i].startsWith(u"INIT") && s_->channel.continuous)
        QueueError(*s_, kInitIgnored);
    else
        QueueError(*s_, QStringLiteral("-221,\"Settings conflict;%1 needs its settings first\"")
                            .arg(line.headers[i]));
    return true;
}

void ScpiInstrument::parser(Line& line, const QString& unit) {
    // Only a query's result is answered; a command's return text is dropped.
    const bool query = UnitHeader(unit).endsWith(u'?');
    // *RST presets the application and answers nothing.
    if (UnitHeader(unit) == u"*RST") {
        try {
            SimApplication(s_).Preset();
        } catch (const AnalyzerError& e) {
            QueueError(*s_, failure(e));
        }
        return;
    }
    // The count before the call shows whether Execute queued an error even though it returned
    // normally.
    const quint64 errors = s_->errorsQueued;
    try {
        const QString result = SimParser(s_).Execute(unit);
        // A query that failed answers nothing: its error is in the queue.
        if (query && s_->errorsQueued == errors) line.answer(result);
    } catch (const AnalyzerError& e) {
        QueueError(*s_, failure(e));
    }
}

void ScpiInstrument::run(Line& line, const QString& key, const QMap<QString, QString>& values,
                         qsizetype i) {
    const ScpiPattern& pattern = table_.pattern(key);
    // Suffixes out of range stop the call, and nothing runs.
    if (!suffixesInRange(pattern, values)) return;
    // A single sweep while continuous initiation is on is refused with -213, matching the INIT
    // case in completePart.
    if (key == u"Channel.TriggerSingleSweep" && s_->channel.continuous) {
        QueueError(*s_, kInitIgnored);
        return;
    }
    const qint64 work = workOf(key, values, s_->channel.points);
    // Work accumulates over the whole line and is added only once accepted. A rejected operation
    // leaves the budget unchanged for the units after it.
    if (line.points + work > kMaxPointsPerLine) {
        QueueError(*s_, TooMuchWork());
        return;
    }
    line.points += work;
    // The measurement cap is checked before dispatch, so the analyzer object is never asked to
    // create one past kMaxMeasurements.
    if (key == u"App.CreateMeasurement" && s_->measurements.size() >= kMaxMeasurements) {
        QueueError(*s_, QStringLiteral("-221,\"Settings conflict;no more than %1 measurements\"")
                            .arg(kMaxMeasurements));
        return;
    }
    const ScpiOperation& op = *FindScpiOperation(key);
    Call call{op, values, line.waitsAfter(i)};
    try {
        const QString result = dispatch(key, call);
        // Operations whose reply type is None add no answer, even though their handler returns an
        // empty string.
        if (op.reply != ScpiType::None) line.answer(result);
    } catch (const BadArgument&) {
        QueueError(*s_, kIllegalValue);
    } catch (const AnalyzerError& e) {
        QueueError(*s_, failure(e));
    }
}

}  // namespace marlix::sim
