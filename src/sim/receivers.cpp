/*
 * Maps between receiver names and (reference, port) pairs for a given port count. Up to four ports
 * the names are letters; from five ports up they are "a" or "b" followed by a port number.
 * ReceiverName produces every name that ParseReceiverName accepts, and ReceiverNames lists them
 * all so profiles can fill in defaults.
 */
#include "sim/receivers.h"

namespace marlix::sim {

namespace {

// Below five ports the names are fixed, whatever the port count.
constexpr int kLetterNamedPorts = 4;
constexpr int kFirstNumberedCount = 5;

}  // namespace

std::optional<ReceiverId> ParseReceiverName(const QString& name, int ports) {
    // Below five ports, all four letter ports parse even when ports is 2, so "R3" is accepted on a
    // two-port analyzer.
    if (ports < kFirstNumberedCount) {
        if (name.size() == 2 && name[0] == u'R' && name[1] >= u'1' &&
            name[1] < QChar(u'1' + kLetterNamedPorts))
            return ReceiverId{true, name[1].unicode() - u'0'};
        if (name.size() == 1 && name[0] >= u'A' && name[0] < QChar(u'A' + kLetterNamedPorts))
            return ReceiverId{false, name[0].unicode() - u'A' + 1};
        return std::nullopt;
    }
    // A zero in the first digit position is refused, so neither "a0" nor "a01" is taken as a port.
    if (name.size() < 2 || (name[0] != u'a' && name[0] != u'b') || name[1] == u'0')
        return std::nullopt;
    bool ok = false;
    const int port = name.mid(1).toInt(&ok);
    // toInt accepts signs and blanks; a receiver name holds digits only.
    for (qsizetype i = 1; i < name.size(); ++i)
        if (name[i] < u'0' || name[i] > u'9') return std::nullopt;
    if (!ok || port < 1 || port > ports) return std::nullopt;
    return ReceiverId{name[0] == u'a', port};
}

QString ReceiverName(bool reference, int port, int ports) {
    if (ports < kFirstNumberedCount)
        return reference ? QStringLiteral("R%1").arg(port) : QString(QChar(u'A' + port - 1));
    return QStringLiteral("%1%2").arg(QChar(reference ? u'a' : u'b')).arg(port);
}

QString MeasuredReceiverName(const QString& name, int ports) {
    if (ports >= kFirstNumberedCount && name == QLatin1String("R1")) return ReceiverName(true, 1, ports);
    return name;
}

QStringList ReceiverNames(int ports) {
    QStringList names;
    // Letter-named analyzers always list eight names, R1 to R4 then A to D, whatever the port
    // count.
    const int count = ports < kFirstNumberedCount ? kLetterNamedPorts : ports;
    for (bool reference : {true, false})
        for (int p = 1; p <= count; ++p) names << ReceiverName(reference, p, ports);
    return names;
}

}  // namespace marlix::sim
