// The parts of ScpiInstrument that answer for the instrument itself rather
// than for an operation of the analyzer: the common commands of IEEE 488.2,
// the current value of a setting, the reads instrument scripts make of a
// trace (formatted data, one value per point, and the stimulus of each
// point), and the range of numbered headers.

#include <cmath>

#include "instrument/scpi_text.h"
#include "sim/scpi_line.h"
#include "sim/scpi_settings.h"
#include "sim/sim_objects.h"

namespace marlix::sim {

namespace {

const QString kSuffixOutOfRange = QStringLiteral("-114,\"Header suffix out of range\"");
const QString kNotSet = QStringLiteral("-230,\"Data corrupt or stale;not set since the preset\"");

// Status byte bits.
constexpr int kErrorQueueBit = 0x04;
constexpr int kMessageAvailable = 0x10;
constexpr int kEventSummary = 0x20;
constexpr int kServiceRequest = 0x40;
// The text of one value in a list of them: "+1.23456789012E+000,".
constexpr qint64 kBytesPerValue = 20;

const ScpiPattern& pattern(const char* text) {
    static QHash<const char*, ScpiPattern> compiled;
    auto it = compiled.find(text);
    if (it == compiled.end()) it = compiled.insert(text, CompileScpiPattern(QString::fromLatin1(text)));
    return *it;
}

// "*SRE 32": a register value 0 to 255, or nothing with the error queued.
std::optional<int> registerValue(SimulatedAnalyzer::State& s, const QString& args) {
    bool ok = false;
    const double v = args.toDouble(&ok);
    if (!ok || v != std::floor(v)) {
        QueueError(s, QStringLiteral("-224,\"Illegal parameter value\""));
        return std::nullopt;
    }
    if (v < 0 || v > 255) {
        QueueError(s, QStringLiteral("-222,\"Data out of range\""));
        return std::nullopt;
    }
    return static_cast<int>(v);
}

// The stimulus frequency of each point of the channel's sweep.
double stimulus(const ChannelState& c, qsizetype i) {
    if (c.sweepType == kCwSweep) return c.cw;
    if (c.points < 2) return c.start;
    const double f = static_cast<double>(i) / (c.points - 1);
    if (c.sweepType == kLogSweep && c.start > 0) return c.start * std::pow(c.stop / c.start, f);
    return c.start + (c.stop - c.start) * f;
}

}  // namespace

bool ScpiInstrument::common(Line& line, qsizetype i) {
    const QString& h = line.headers[i];
    if (!h.startsWith(u'*')) return false;
    SimulatedAnalyzer::State& s = *s_;
    const QString args = UnitArguments(line.units[i]);
    // What a client asks of the instrument's status, not of the analyzer,
    // so no journal line.
    if (h == u"*OPC?") {
        line.answer(QStringLiteral("1"));
    } else if (h == u"*OPC") {
        s.eventStatus |= 0x01;
    } else if (h == u"*WAI") {
    } else if (h == u"*ESR?") {
        line.answer(QString::number(s.eventStatus));
        s.eventStatus = 0;
    } else if (h == u"*STB?") {
        int stb = s.errorQueue.isEmpty() ? 0 : kErrorQueueBit;
        if (line.any) stb |= kMessageAvailable;  // this line's earlier answers wait to go
        if (s.eventStatus & s.eventStatusEnable) stb |= kEventSummary;
        if (stb & s.serviceRequestEnable) stb |= kServiceRequest;
        line.answer(QString::number(stb));
    } else if (h == u"*ESE?") {
        line.answer(QString::number(s.eventStatusEnable));
    } else if (h == u"*SRE?") {
        line.answer(QString::number(s.serviceRequestEnable));
    } else if (h == u"*ESE") {
        if (const auto v = registerValue(s, args)) s.eventStatusEnable = *v;
    } else if (h == u"*SRE") {
        // Bit 6 of the enable register cannot be set: it is the summary itself.
        if (const auto v = registerValue(s, args)) s.serviceRequestEnable = *v & ~kServiceRequest;
    } else {
        return false;  // *IDN?, *CLS, *RST... : the table or the parser
    }
    return true;
}

bool ScpiInstrument::traceRead(Line& line, const QString& unit) {
    const QStringList units{unit};
    const auto data = MatchScpiPattern(pattern("CALCulate{channel}:MEASure{measurement}:DATA:FDATA?"), units, 0);
    auto x = MatchScpiPattern(pattern("SENSe{channel}:X?"), units, 0);
    if (!x) x = MatchScpiPattern(pattern("SENSe{channel}:X:VALues?"), units, 0);
    if (!data && !x) return false;
    const ScpiPattern& p = data ? pattern("CALCulate{channel}:MEASure{measurement}:DATA:FDATA?")
                                : pattern("SENSe{channel}:X?");
    if (!suffixesInRange(p, data ? *data : *x)) return true;
    const int points = s_->channel.points;
    if (!line.roomFor(points * kBytesPerValue)) return true;
    QStringList values;
    values.reserve(points);
    if (data) {
        // Like the application, a measurement that has not swept sweeps once.
        if (!s_->measurement.data) {
            if (line.points + points > kMaxPointsPerLine) {
                QueueError(*s_, TooMuchWork());
                return true;
            }
            line.points += points;
        }
        try {
            const TraceView view = s_->view();
            for (qsizetype k = 0; k < view.deviation.size(); ++k) values << InstrumentNumber(view.value(k));
        } catch (const AnalyzerError& e) {
            QueueError(*s_, QStringLiteral("-200,") + QuoteScpi(OneLine(e.description())));
            return true;
        }
    } else {
        for (qsizetype k = 0; k < points; ++k) values << InstrumentNumber(stimulus(s_->channel, k));
    }
    line.answer(values.join(u','));
    return true;
}

bool ScpiInstrument::settingQuery(Line& line, const QString& unit) {
    if (!UnitHeader(unit).endsWith(u'?')) return false;
    // "SENS1:FREQ:STAR? MAX": the limit instead of the value.
    const QString limit = UnitArguments(unit).toUpper();
    std::optional<bool> most;
    if (limit == u"MAX" || limit == u"MAXIMUM") most = true;
    if (limit == u"MIN" || limit == u"MINIMUM") most = false;
    if ((!limit.isEmpty() && !most) || (most && ScpiParserKnows(unit))) return false;
    const QStringList header{UnitHeader(unit)};
    for (const SettingQuery& q : settingQueries_) {
        const auto suffixes = MatchScpiPattern(q.query, header, 0);
        if (!suffixes) continue;
        if (!suffixesInRange(q.query, *suffixes)) return true;
        const ScpiPattern& pattern = table_.pattern(q.key);
        const ScpiOperation& op = *FindScpiOperation(q.key);
        if (most) {
            if (const auto values = SettingLimits(q.key, *s_, *most))
                line.answer(SettingReply(op, pattern.units[0], *values));
            else
                QueueError(*s_, QStringLiteral("-224,\"Illegal parameter value\""));
            return true;
        }
        if (q.unit < 0) {
            try {
                QMap<QString, QString> values = *SettingValues(q.key, *s_, *suffixes);
                line.answer(SettingReply(op, pattern.units[0], values));
            } catch (const AnalyzerError& e) {
                QueueError(*s_, QStringLiteral("-200,") + QuoteScpi(OneLine(e.description())));
            }
            return true;
        }
        const QString held =
            s_->heldParts.value(UnitSignature(pattern.units[q.unit], *suffixes));
        // Any of the parts with this header may have set it ("MEAN", "PTPeak").
        for (const Part& part : parts_) {
            const auto values = MatchScpiPattern(part.pattern, QStringList{held}, 0);
            if (!values) continue;
            line.answer(SettingReply(*FindScpiOperation(part.key), part.pattern.units[0], *values));
            return true;
        }
        QueueError(*s_, kNotSet);
        return true;
    }
    return false;
}

bool ScpiInstrument::suffixesInRange(const ScpiPattern& pattern, const QMap<QString, QString>& values) {
    for (const ScpiUnitPattern& u : pattern.units) {
        for (const ScpiNodePattern& n : u.nodes) {
            if (n.suffixName.isEmpty()) continue;
            const QString& name = n.suffixName;
            const int most = name == u"port"          ? s_->profile->ports
                             : name == u"marker"      ? kMaxMarkers
                             : name == u"element"     ? kUiElements
                             : name == u"channel" || name == u"measurement" ? 1
                                                                            : kMaxMeasurements;
            bool ok = false;
            const qlonglong v = values.value(name, QStringLiteral("1")).toLongLong(&ok);
            if (!ok || v < 1 || v > most) {
                QueueError(*s_, kSuffixOutOfRange);
                return false;
            }
        }
    }
    return true;
}

}  // namespace marlix::sim
