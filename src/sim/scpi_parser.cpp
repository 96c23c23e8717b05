// The SCPI commands the simulated analyzer understands. Headers match as an
// instrument matches them: without regard to case, in short or long form
// ("SYST:ERR?", "system:error?"), numeric suffixes ignored. A command it
// does not know replies "" and leaves -113,"Undefined header" in the error
// queue, as an instrument does; so does a bad argument, with its own error.

#include <QList>
#include <QLocale>
#include <QStringList>
#include <QStringView>
#include <cmath>

#include "sim/sim_state.h"

namespace marlix::sim {

namespace {

using State = SimulatedAnalyzer::State;

// Poke treats an address as a register of the attenuator only when it equals this base plus a
// whole number of kPortPairStride steps; the number of steps picks the entry of attenuatorStage.
constexpr qint64 kAttenuatorAddress = 66596;      // hexadecimal 10424, ports 1 and 2
constexpr qint64 kPortPairStride = 16777216;      // hexadecimal 1000000
constexpr qint64 kAttenuatorStageCode = 2228224;  // hexadecimal 220000
constexpr int kLastAttenuatorStage = 7;

const QString kUndefinedHeader = QStringLiteral("-113,\"Undefined header\"");
const QString kOutOfRange = QStringLiteral("-222,\"Data out of range\"");
const QString kIllegalValue = QStringLiteral("-224,\"Illegal parameter value\"");
const QString kMissingParameter = QStringLiteral("-109,\"Missing parameter\"");

// One node of a header pattern such as "[SENSe]:FREQuency:STOP?": the
// capitals are the short form, the whole word the long form.
struct Node {
    QString shortForm;
    QString longForm;
    bool optional = false;
};

struct Header {
    QList<Node> nodes;
    bool query = false;
};

// Strips a trailing '?', splits on ':' and unwraps bracketed nodes as optional; every character
// that is not lower case goes into the short form. For example, "[SENSe]" gives short "SENS", long
// "SENSE", optional, and "*CLS" keeps "*CLS" in both forms.
Header Pattern(QStringView pattern) {
    Header h;
    h.query = pattern.endsWith(u'?');
    if (h.query) pattern.chop(1);
    for (QStringView part : pattern.split(u':')) {
        Node n;
        n.optional = part.startsWith(u'[');
        if (n.optional) part = part.mid(1, part.size() - 2);
        for (QChar c : part)
            if (!c.isLower()) n.shortForm += c;
        n.longForm = part.toString().toUpper();
        h.nodes << n;
    }
    return h;
}

// The nodes of a header as sent, upper case, without numeric suffixes ("SENS1").
struct Sent {
    QStringList nodes;
    bool query = false;
};

// Drops a leading ':', strips trailing digits from each node unless it starts with '*', and
// upper-cases it. For example, "sens1:freq:stop?" gives SENS, FREQ and STOP, with query set.
Sent SentHeader(QStringView header) {
    Sent h;
    h.query = header.endsWith(u'?');
    if (h.query) header.chop(1);
    if (header.startsWith(u':')) header = header.mid(1);
    for (QStringView part : header.split(u':')) {
        while (!part.isEmpty() && part.back().isDigit() && !part.startsWith(u'*')) part.chop(1);
        h.nodes << part.toString().toUpper();
    }
    return h;
}

// Recursive match: an optional node is first tried as skipped, then as consumed, and success needs
// both lists to end together. For example, FREQ:STOP matches "[SENSe]:FREQuency:STOP" by skipping
// SENSe.
bool Matches(const QList<Node>& pattern, qsizetype p, const QStringList& sent, qsizetype g) {
    if (p == pattern.size()) return g == sent.size();
    const Node& n = pattern[p];
    if (n.optional && Matches(pattern, p + 1, sent, g)) return true;
    return g < sent.size() && (sent[g] == n.shortForm || sent[g] == n.longForm) &&
           Matches(pattern, p + 1, sent, g + 1);
}

// Queues the error and answers the empty string, so a failed query returns nothing.
QString Fail(State& s, const QString& error) {
    QueueError(s, error);
    return {};
}

// Hands out the oldest entry first; with the queue empty it answers +0 without changing anything.
QString NextError(State& s, const QString&) {
    return s.errorQueue.isEmpty() ? QStringLiteral("+0,\"No error\"") : s.errorQueue.takeFirst();
}

QString ClearStatus(State& s, const QString&) {
    s.errorQueue.clear();
    s.eventStatus = 0;
    return {};
}

QString Identity(State& s, const QString&) { return s.profile->identity; }
QString Options(State& s, const QString&) { return s.profile->options; }

QString StopFrequency(State& s, const QString& args) {
    const QString a = args.toUpper();
    if (a.isEmpty()) return InstrumentNumber(s.channel.stop);
    // For MAX and MIN, the values 1e300 and 0 go to clampFrequency, and its results are answered
    // as the limits; any other argument gets -224.
    if (a == u"MAX" || a == u"MAXIMUM") return InstrumentNumber(s.clampFrequency(1e300));
    if (a == u"MIN" || a == u"MINIMUM") return InstrumentNumber(s.clampFrequency(0));
    return Fail(s, kIllegalValue);
}

QString AnalogBus(State& s, const QString& args) {
    // Only the exact argument "1" is accepted; an empty argument or "01" queues -222.
    return args == u"1" ? s.profile->abus : Fail(s, kOutOfRange);
}

QString HardwareError(State& s, const QString&) {
    const QStringList& replies = s.profile->hwerr;
    // The replies come in turn on each read, and once the counter passes the end, the last one
    // repeats.
    return replies[std::min<qsizetype>(s.hwerrReads++, replies.size() - 1)];
}

QString HelpFile(State& s, const QString&) {
    return QStringLiteral("\"") + s.profile->help() + QStringLiteral("\"\n");
}

// Writes a register. Only the source attenuator registers are modelled; a
// write anywhere else is accepted and changes nothing.
QString Poke(State& s, const QString& args) {
    const QStringList parts = args.split(u',');
    bool okAddress = false;
    bool okCode = false;
    const qint64 address = parts.value(0).trimmed().toLongLong(&okAddress);
    const qint64 code = parts.value(1).trimmed().toLongLong(&okCode);
    // Needs exactly two comma-separated integers; otherwise -109 is queued and nothing is written.
    if (parts.size() != 2 || !okAddress || !okCode) return Fail(s, kMissingParameter);
    const qint64 offset = address - kAttenuatorAddress;
    const qint64 pair = offset / kPortPairStride;
    const bool attenuator = offset >= 0 && offset % kPortPairStride == 0 &&
                            pair < static_cast<qint64>(s.attenuatorStage.size());
    // The code must be 0 to 7 whole multiples of kAttenuatorStageCode.
    const bool stageCode = code >= 0 && code % kAttenuatorStageCode == 0 &&
                           code <= kLastAttenuatorStage * kAttenuatorStageCode;
    if (attenuator && stageCode)
        s.attenuatorStage[static_cast<std::size_t>(pair)] =
            kLastAttenuatorStage - static_cast<int>(code / kAttenuatorStageCode);
    return {};
}

struct Command {
    Header pattern;
    QString (*reply)(State&, const QString&);
};

const QList<Command>& Commands() {
    // Built once. Find takes the first entry whose query flag and nodes match.
    static const QList<Command> commands{
        {Pattern(u"*CLS"), ClearStatus},
        {Pattern(u"*IDN?"), Identity},
        {Pattern(u"*OPT?"), Options},
        {Pattern(u"SYSTem:ERRor:[NEXT]?"), NextError},
        {Pattern(u"[SENSe]:FREQuency:STOP?"), StopFrequency},
        {Pattern(u"DIAGnostic:ABUS?"), AnalogBus},
        {Pattern(u"DIAGnostic:HWERRor?"), HardwareError},
        {Pattern(u"DIAGnostic:HELP:FILE?"), HelpFile},
        {Pattern(u"DIAGnostic:POKE:LONG"), Poke},
    };
    return commands;
}

}  // namespace

QString InstrumentNumber(double v) {
    // Counts the significant digits of the shortest exact form, then prints with max(11, digits -
    // 1) decimals and rewrites the exponent with a sign and three digits. For example, 1.5e9 gives
    // "1.5e+09", 2 digits, 11 decimals, and then "+1.50000000000E+009".
    const QString shortest = QString::number(v, 'e', QLocale::FloatingPointShortest);
    qsizetype digits = 0;
    for (QChar c : QStringView(shortest).left(shortest.indexOf(u'e')))
        if (c.isDigit()) ++digits;
    const QString text =
        QString::number(v, 'E', static_cast<int>(std::max<qsizetype>(11, digits - 1)));
    const qsizetype e = text.indexOf(u'E');
    const int exponent = text.mid(e + 1).toInt();
    return (v < 0 ? QString() : QStringLiteral("+")) + text.left(e) + QChar(u'E') +
           QChar(exponent < 0 ? u'-' : u'+') +
           QStringLiteral("%1").arg(std::abs(exponent), 3, 10, QChar(u'0'));
}

void QueueError(State& s, const QString& entry) {
    // Counted even when the queue is full and the entry is dropped.
    ++s.errorsQueued;
    const int code = entry.section(QLatin1Char(','), 0, 0).toInt();
    // Command, execution, device-dependent and query errors (SCPI's ranges).
    s.eventStatus |= code <= -100 && code > -200   ? 0x20
                     : code <= -200 && code > -300 ? 0x10
                     : code <= -400 && code > -500 ? 0x04
                                                   : 0x08;
    // Once full, nothing is added; the entry that would fill the last slot is replaced by -350, so
    // the queue ends with the overflow.
    if (s.errorQueue.size() >= kErrorQueueSize) return;
    s.errorQueue << (s.errorQueue.size() == kErrorQueueSize - 1
                         ? QStringLiteral("-350,\"Queue overflow\"")
                         : entry);
}

namespace {

const Command* Find(const QString& command) {
    const QString text = command.trimmed();
    qsizetype blank = 0;
    while (blank < text.size() && !text[blank].isSpace()) ++blank;
    // The header is the trimmed text up to the first whitespace; the query flag must also agree,
    // so "*IDN" does not match "*IDN?".
    const Sent header = SentHeader(QStringView(text).left(blank));
    for (const Command& c : Commands())
        if (c.pattern.query == header.query && Matches(c.pattern.nodes, 0, header.nodes, 0)) return &c;
    return nullptr;
}

}  // namespace

// Tests for a match without running the handler or queuing anything.
bool ScpiParserKnows(const QString& command) { return Find(command) != nullptr; }

QString ExecuteScpi(State& s, const QString& command) {
    const QString text = command.trimmed();
    qsizetype blank = 0;
    while (blank < text.size() && !text[blank].isSpace()) ++blank;
    const Sent header = SentHeader(QStringView(text).left(blank));
    // Everything after the header, trimmed, goes to the handler as one string; Poke splits it on
    // commas itself.
    const QString args = text.mid(blank).trimmed();
    for (const Command& c : Commands())
        if (c.pattern.query == header.query && Matches(c.pattern.nodes, 0, header.nodes, 0))
            return c.reply(s, args);
    return Fail(s, kUndefinedHeader);
}

}  // namespace marlix::sim
