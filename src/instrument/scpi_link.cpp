/*
 * Turns table operations and raw SCPI strings into single lines ending in ";*ESR?", sends them
 * through ScpiConnection and splits each reply on ';'. The last field is the event status
 * register. Any error bit makes throwQueuedError drain ":SYST:ERR?" and throw the instrument's
 * texts; otherwise the remaining fields must number exactly one per query sent. run appends
 * ";*OPC?" and a sweep-scaled limit when sweeps are awaited, and number, integer and boolean check
 * and convert its reply.
 */
#include "instrument/scpi_link.h"

#include <cmath>
#include <limits>

#include "instrument/errors.h"
#include "instrument/scpi_text.h"

namespace marlix {

namespace {

// Query, device-dependent, execution and command error bits of the
// standard event status register.
constexpr int kErrorBits = 0x04 | 0x08 | 0x10 | 0x20;
// Long replies are cut to 200 characters plus "...", with control characters made visible.
QString shown(const QString& reply) {
    return ShowControlCharacters(reply.size() > 200 ? reply.left(200) + QStringLiteral("...")
                                                    : reply);
}

// Counts the units whose header ends in '?': "*IDN?;:FREQ 1e9;:SYST:ERR?" gives 2, because the
// header of ":FREQ 1e9" is ":FREQ".
int countQueries(const QString& command) {
    int n = 0;
    for (const QString& unit : SplitScpi(command, u';')) {
        const QString header = unit.section(QLatin1Char(' '), 0, 0);
        n += header.endsWith(QLatin1Char('?')) ? 1 : 0;
    }
    return n;
}

}  // namespace

void ScpiLink::badReply(const QString& line, const QString& reply, const char* expected) {
    throw AnalyzerError(QStringLiteral("%1 replied \"%2\" to \"%3\"; %4 was expected")
                            .arg(resource(), shown(reply), line, QLatin1String(expected)));
}

void ScpiLink::throwQueuedError(const QString& line, int status) {
    // Every entry is reported, oldest first: an analyzer may queue an error
    // some time after the command that caused it, and the queue was cleared
    // at connection, so none is older than this connection.
    QList<ScpiErrorEntry> entries;
    bool emptied = false;
    // Each read is a plain connection exchange without ";*ESR?". The loop stops at the entry
    // numbered 0, or after kMaxErrorQueueReads reads.
    for (int i = 0; i < kMaxErrorQueueReads && !emptied; ++i) {
        const QString reply = connection_.exchange(QStringLiteral(":SYST:ERR?"),
                                                   connection_.limits().replyMs);
        const auto number = ErrorQueueNumber(reply);
        if (number && *number == 0) {
            emptied = true;
            break;
        }
        const auto entry = ParseScpiError(reply);
        // A reply that is neither the empty marker nor a parsable entry ends the operation through
        // badReply.
        if (!entry) badReply(QStringLiteral(":SYST:ERR?"), reply, "an error queue entry");
        entries << *entry;
    }
    if (!emptied)
        throw AnalyzerError(QStringLiteral("%1 refused \"%2\" and its error queue did not say it "
                                           "was empty within %3 reads")
                                .arg(resource(), line)
                                .arg(kMaxErrorQueueReads));
    if (entries.isEmpty())
        throw AnalyzerError(QStringLiteral("%1 refused \"%2\" (event status %3) and left no "
                                           "entry in its error queue")
                                .arg(resource(), line)
                                .arg(status));
    QStringList texts, codes;
    for (const ScpiErrorEntry& e : entries) {
        texts << e.text;
        codes << QString::number(e.code);
    }
    // For example, entries "A" with code -100 and "B" with code -200 give "A; B (errors -100, -200
    // from <resource> after "<line>")".
    throw AnalyzerError(QStringLiteral("%1 (%2 %3 from %4 after \"%5\")")
                            .arg(texts.join(QStringLiteral("; ")),
                                 entries.size() == 1 ? QStringLiteral("error")
                                                     : QStringLiteral("errors"),
                                 codes.join(QStringLiteral(", ")), resource(), line));
}

QStringList ScpiLink::exchange(const QString& line, qint64 limitMs, qsizetype fields) {
    const QString reply = connection_.exchange(line + QStringLiteral(";*ESR?"), limitMs);
    QStringList parts = SplitScpi(reply, u';');
    bool ok = false;
    // A status of "+32" has bit 0x20 set and is an error. "+1", the operation-complete bit, is not
    // in kErrorBits and passes.
    const int status = parts.last().toInt(&ok);
    if (!ok) badReply(line, reply, "the event status register as the last field");
    if (status & kErrorBits) throwQueuedError(line, status);
    parts.removeLast();
    // One field is expected per query in the line. A query run with sweeps expects 2, the value
    // and the *OPC? reply.
    if (parts.size() != fields) badReply(line, reply, "one field for each query");
    return parts;
}

QString ScpiLink::run(const QString& key, const QStringList& values, int sweeps) {
    // Nothing to say to this analyzer: no round trip. A query is never null.
    if (table_.isNull(key)) return {};
    const ScpiOperation* op = FindScpiOperation(key);
    // A key with no operation entry is treated as a command that gives no reply.
    const bool query = op && op->reply != ScpiType::None;
    QString line = table_.command(key, values);
    qint64 limit = connection_.limits().replyMs;
    if (sweeps > 0) {
        // Added before exchange appends ";*ESR?", so a query's reply reads "value;1;+0".
        line += QStringLiteral(";*OPC?");
        limit = connection_.limits().sweepMs(sweeps);
    }
    const QStringList fields = exchange(line, limit, (query ? 1 : 0) + (sweeps > 0 ? 1 : 0));
    // Compared as a number, so both "1" and "+1" pass; text that does not parse reads as 0 and is
    // refused.
    if (sweeps > 0 && fields.last().toDouble() != 1) badReply(line, fields.last(), "1 from *OPC?");
    if (!query) return {};
    if (op->reply == ScpiType::Text) {
        const auto text = UnquoteScpi(fields.first());
        // A quoted text reply is unquoted; an unquoted one is returned as it stands.
        return text ? *text : fields.first();
    }
    return fields.first();
}

double ScpiLink::number(const QString& key, const QStringList& values) {
    const QString reply = run(key, values);
    bool ok = false;
    const double value = reply.toDouble(&ok);
    // Infinite and NaN readings are refused as well as unparsable text.
    if (!ok || !std::isfinite(value)) badReply(table_.command(key, values), reply, "a number");
    return value;
}

int ScpiLink::integer(const QString& key, const QStringList& values) {
    const QString reply = run(key, values);
    bool ok = false;
    // Parsed as a double, so "+5.000000E+00" gives 5. Fractions are refused, and so are magnitudes
    // beyond INT_MAX, which includes INT_MIN.
    const double value = reply.toDouble(&ok);
    if (!ok || value != std::floor(value) || std::abs(value) > std::numeric_limits<int>::max())
        badReply(table_.command(key, values), reply, "a whole number");
    return static_cast<int>(value);
}

bool ScpiLink::boolean(const QString& key, const QStringList& values) {
    // Upper-cased first, so "on" and "Off" are accepted.
    const QString reply = run(key, values).toUpper();
    if (reply == u"1" || reply == u"+1" || reply == u"ON") return true;
    if (reply == u"0" || reply == u"+0" || reply == u"OFF") return false;
    badReply(table_.command(key, values), reply, "1 or 0");
}

void ScpiLink::prepare() {
    // Clears what an earlier client left (error queue and event status), so
    // none of it is blamed on this connection's operations; replies as text.
    execute(QStringLiteral("*CLS;:FORMat:DATA ASCii"));
}

QString ScpiLink::execute(const QString& command) {
    // The query count is taken from the trimmed line, and fields from several queries are joined
    // back with ';'.
    const QString line = command.trimmed();
    const QStringList fields =
        exchange(line, connection_.limits().replyMs, countQueries(line));
    return fields.join(QLatin1Char(';'));
}

}  // namespace marlix
