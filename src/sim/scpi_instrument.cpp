#include "sim/scpi_instrument.h"

#include <cmath>
#include <limits>

#include "instrument/scpi_text.h"
#include "sim/sim_objects.h"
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
    const auto values = MatchScpiPattern(continuousPattern(), QStringList{unit}, 0);
    if (!values) return false;
    const auto on = onOff(values->value(QStringLiteral("on")));
    if (on)
        s.channel.continuous = *on;
    else
        QueueError(s, kIllegalValue);
    return true;
}
QString header(const QString& unit) { return unit.section(QLatin1Char(' '), 0, 0).toUpper(); }

// A reply is one line: a line feed inside a reply would end it early.
QString oneLine(QString text) {
    while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r'))) text.chop(1);
    text.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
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
        if (v != std::floor(v) || std::abs(v) > std::numeric_limits<int>::max()) throw BadArgument{};
        return static_cast<int>(v);
    }
    bool boolean(const char* name) const {
        if (!given(name)) return QLatin1String(name) == QLatin1String("wait") && waits;
        const QString t = text(name).toUpper();
        if (t == u"1" || t == u"ON") return true;
        if (t == u"0" || t == u"OFF") return false;
        throw BadArgument{};
    }
};

ScpiInstrument::ScpiInstrument(std::shared_ptr<SimulatedAnalyzer::State> state, ScpiTable table)
    : s_(std::move(state)), table_(std::move(table)) {
    auto s = s_;
    auto app = [s] { return SimApplication(s); };
    auto ch = [s] { return SimChannel(s); };
    auto meas = [s] { return SimMeasurement(s); };
    auto lim = [s] { return SimLimits(s); };
    auto none = [](auto&& f) { return [f](Call& c) { f(c); return QString(); }; };
    auto n = [](double v) { return ScpiNumber(v); };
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
}

QString ScpiInstrument::dispatch(const QString& key, Call& call) {
    const auto it = handlers_.constFind(key);
    if (it == handlers_.cend()) throw std::logic_error("SCPI table operation without a handler");
    return (*it)(call);
}

void ScpiInstrument::tooLong() { QueueError(*s_, kTooLong); }

ScpiInstrument::Reply ScpiInstrument::execute(const QString& line) {
    const QStringList units = SplitScpi(line, u';');
    QStringList headers;
    headers.reserve(units.size());
    for (const QString& unit : units) headers << header(unit);
    Reply reply;
    QStringList answers;
    auto answer = [&](const QString& text) {
        answers << oneLine(text);
        reply.any = true;
    };
    for (qsizetype i = 0; i < units.size(); ++i) {
        const QString& unit = units[i];
        if (unit.isEmpty()) continue;
        const QString& h = headers[i];
        // The protocol's own commands: what a client asks of the instrument's
        // status, not of the analyzer, so no journal line.
        if (h == u"*OPC?") { answer(QStringLiteral("1")); continue; }
        if (h == u"*ESR?") {
            answer(QString::number(s_->eventStatus));
            s_->eventStatus = 0;
            continue;
        }
        if (h == u"*OPC") { s_->eventStatus |= 0x01; continue; }
        if (h == u"*WAI") continue;
        bool matched = false;
        for (const QString& key : table_.keysStartingLike(unit)) {
            const ScpiPattern& pattern = table_.pattern(key);
            const auto values = MatchScpiPattern(pattern, units, i);
            if (!values) continue;
            matched = true;
            const qsizetype last = i + pattern.units.size() - 1;
            bool waits = false;
            for (qsizetype j = last + 1; j < units.size(); ++j)
                waits = waits || headers[j] == u"*OPC?" || headers[j] == u"*WAI";
            Call call{*FindScpiOperation(key), *values, waits};
            for (qsizetype j = i; j <= last; ++j) setContinuous(*s_, units[j]);
            if (key == u"Channel.TriggerSingleSweep" && s_->channel.continuous) {
                QueueError(*s_, kInitIgnored);
                i = last;
                break;
            }
            try {
                const QString result = dispatch(key, call);
                if (call.op.reply != ScpiType::None) answer(result);
            } catch (const BadArgument&) {
                QueueError(*s_, kIllegalValue);
                if (call.op.reply != ScpiType::None) answer({});
            } catch (const AnalyzerError& e) {
                QueueError(*s_, QStringLiteral("-200,") + QuoteScpi(oneLine(e.description())));
                if (call.op.reply != ScpiType::None) answer({});
            }
            i = last;
            break;
        }
        if (matched) continue;
        if (setContinuous(*s_, unit)) continue;
        if (MatchScpiPattern(continuousQuery(), QStringList{unit}, 0)) {
            answer(ScpiBool(s_->channel.continuous));
            continue;
        }
        if (const auto form = MatchScpiPattern(formatPattern(), QStringList{unit}, 0)) {
            // Replies are text; a binary format is not offered.
            const QString f = form->value(QStringLiteral("form")).toUpper();
            if (f != u"ASC" && f != u"ASCII") QueueError(*s_, kIllegalValue);
            continue;
        }
        if (MatchScpiPattern(formatQuery(), QStringList{unit}, 0)) {
            answer(QStringLiteral("ASC,0"));
            continue;
        }
        if (h == u"*RST") {
            try {
                SimApplication(s_).Preset();
            } catch (const AnalyzerError& e) {
                QueueError(*s_, QStringLiteral("-200,") + QuoteScpi(oneLine(e.description())));
            }
            continue;
        }
        try {
            const QString result = SimParser(s_).Execute(unit);
            if (h.endsWith(u'?')) answer(result);
        } catch (const AnalyzerError& e) {
            QueueError(*s_, QStringLiteral("-200,") + QuoteScpi(oneLine(e.description())));
            if (h.endsWith(u'?')) answer({});
        }
    }
    reply.text = answers.join(QLatin1Char(';'));
    return reply;
}

}  // namespace marlix::sim
