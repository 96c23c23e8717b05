// marlix-analyzer: the simulated analyzer served over a SCPI socket, so the
// network backend, anyone's instrument scripts and VISA clients can be tried
// without an instrument.

#include <QCoreApplication>
#include <QHostAddress>
#include <QRegularExpression>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <unistd.h>

#include "instrument/program_files.h"
#include "instrument/scpi_table.h"
#include "instrument/scpi_text.h"
#include "sim/scpi_server.h"
#include "sim/scpi_settings.h"
#include "sim/simulated_analyzer.h"

namespace {

// Printed to stdout by --help and to stderr after every usage error.
const char* const kUsage =
    "Usage: marlix-analyzer [--listen HOST:PORT] [--idle-limit SECONDS]\n"
    "\n"
    "Serves the simulated analyzer over SCPI on a raw TCP socket, as analyzers do on\n"
    "port 5025: commands and replies end in a line feed, several commands may share\n"
    "a line joined by ';' (a header without a leading ':' continues in the subsystem\n"
    "of the one before it). Up to 16 clients at once drive the one instrument, each\n"
    "line carried out whole in the order lines arrive; the instrument keeps its state\n"
    "between connections.\n"
    "\n"
    "  --listen HOST:PORT    address to listen on (default 127.0.0.1:5025). PORT 0\n"
    "                        picks a free port. An IPv6 address goes in brackets:\n"
    "                        [::1]:5025. The first line printed is\n"
    "                        \"Listening on HOST:PORT\" with the port bound.\n"
    "  --idle-limit SECONDS  close a client that sent part of a line and then\n"
    "                        nothing for this long (default 600)\n"
    "  --help                this text\n"
    "  --version             the program's version\n"
    "\n"
    "It understands:\n"
    "  - every command of the SCPI table, each unit also on a line of its own: the\n"
    "    parts of a joined command (CALC1:MEAS1:FUNC:TYPE MEAN, SENS1:SWE:GRO:COUN 4,\n"
    "    INIT1:CONT OFF) are kept until the part that carries the operation comes\n"
    "    (CALC1:MEAS1:FUNC:DATA?, SENS1:SWE:MODE GRO, INIT1:IMM); a preset forgets\n"
    "    them. INIT1:IMM while sweeping continuously (after a preset) gives -213;\n"
    "  - every setting's query: its header with '?' (SENS1:FREQ:STAR?,\n"
    "    SENS1:SWE:POIN?, SENS1:SWE:TYPE?), frequencies and the point count also\n"
    "    with MAX or MIN. Real numbers in one form: +9.00000000000E+009;\n"
    "  - CALC1:MEAS1:DATA:FDATA? (formatted trace, one value per point), SENS1:X?\n"
    "    (stimulus of each point), FORM:DATA ASCii, INIT1:CONT ON|OFF|?;\n"
    "  - *IDN? *OPT? *OPC? *OPC *WAI *CLS *RST *ESR? *ESE *ESE? *SRE *SRE? *STB?\n"
    "    as IEEE 488.2 says, SYST:ERR?, and the simulated parser's own commands\n"
    "    (SENS:FREQ:STOP? MAX, DIAG:ABUS? 1, DIAG:HWERR?, DIAG:HELP:FILE?,\n"
    "    DIAG:POKE:LONG).\n"
    "An unknown command, a bad argument or a profile fault leaves a numbered error\n"
    "in the queue (at most 100 entries); a query that fails answers nothing.\n"
    "\n"
    "Bounds: 16 clients (a 17th is told so and closed); a line of at most 64 KiB\n"
    "(-223); 64 KiB read ahead per client, and a client that leaves 256 KiB of\n"
    "replies unread is not read until it takes them; ports, markers (15), channel\n"
    "and measurement (1) beyond the instrument: -114; more than 200 measurements\n"
    "between presets: -221; more than 1,000,000 points swept by one line (k sweeps\n"
    "of n points count k * n): -221; replies of one line above 2,200,000 bytes: -225.\n"
    "\n"
    "The server has no access control: anyone who can reach the address can drive\n"
    "the simulated instrument. It listens on the loopback address unless told\n"
    "otherwise; give it another address only on a network you trust.\n"
    "\n"
    "Environment: MARLIX_ANALYZER (profile), MARLIX_ANALYZER_JOURNAL (journal file),\n"
    "MARLIX_TIME_SCALE, MARLIX_SCPI_TABLE (SCPI table replacing the built-in one).\n"
    "SIGINT and SIGTERM end it at once; the journal is written line by line.\n";

// _exit may be called from a signal handler, unlike exit; it ends with status 0 at once, skipping
// destructors, atexit handlers and stdio flushing.
extern "C" void endAtOnce(int) { _exit(0); }

// The table's commands as this server reads them, each setting with its query.
QString tableHelp() {
    QString text;
    try {
        // Reads the table as a started server would, from the environment, so the help lists what
        // it would serve.
        const marlix::ScpiTable table = marlix::ScpiTable::fromEnvironment();
        // A source beginning with ':' is reported as built in; any other is shown as given.
        const QString source = table.source().startsWith(u':') ? QStringLiteral("built in") : table.source();
        text = QStringLiteral("\nCommands of the SCPI table (%1), each unit also alone:\n").arg(source);
        QStringList keys = table.keysByLength();
        // keysByLength's order is replaced by alphabetical order for reading.
        std::sort(keys.begin(), keys.end());
        for (const QString& key : keys) {
            const QString command = table.text(key);
            QStringList queries;
            const QStringList units = marlix::SplitScpi(command, u';');
            for (qsizetype i = 0; i < units.size(); ++i) {
                // The parts of a joined command before its last are settings.
                const bool setting = units.size() > 1 ? i + 1 < units.size() : marlix::sim::IsSetting(key);
                const QString header = units[i].section(u' ', 0, 0);
                // Only a setting that takes an argument and is not itself a query gets a query:
                // ":SENS1:FREQ:STAR 1E9" adds "SENS1:FREQ:STAR?".
                if (setting && units[i].contains(u' ') && !header.endsWith(u'?'))
                    queries << (header.startsWith(u':') ? header.mid(1) : header) + u'?';
            }
            text += QStringLiteral("  %1\n").arg(command);
            if (!queries.isEmpty()) text += QStringLiteral("      and %1\n").arg(queries.join(u", "));
        }
    } catch (const marlix::Failure& failure) {
        // An unreadable table still lets --help end with status 0, the reason standing in for the
        // list.
        text = QStringLiteral("\nThe SCPI table cannot be read: %1\n").arg(failure.description());
    }
    return text;
}

int usageError(const QString& message) {
    // Message first, then the whole usage, both on stderr; status 2 matches a failed start.
    std::fprintf(stderr, "marlix-analyzer: %s\n\n%s", qPrintable(message), kUsage);
    return 2;
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QString listen = QStringLiteral("127.0.0.1:5025");
    marlix::sim::ScpiServerLimits limits;
    // mid(1) skips the program name.
    const QStringList args = app.arguments().mid(1);
    for (qsizetype i = 0; i < args.size(); ++i) {
        // Help and version end parsing at once, so arguments after them are never checked.
        if (args[i] == u"--help" || args[i] == u"-h") {
            std::fputs(kUsage, stdout);
            std::fputs(qPrintable(tableHelp()), stdout);
            return 0;
        }
        if (args[i] == u"--version") {
            std::printf("marlix-analyzer %s\n", qPrintable(marlix::ProgramVersion()));
            return 0;
        }
        // A --listen or --idle-limit with no value after it falls through to the unknown-argument
        // error.
        if (args[i] == u"--listen" && i + 1 < args.size()) {
            listen = args[++i];
        } else if (args[i].startsWith(u"--listen=")) {
            listen = args[i].mid(9);
        } else if (args[i] == u"--idle-limit" && i + 1 < args.size()) {
            bool ok = false;
            const double seconds = args[++i].toDouble(&ok);
            // !(seconds > 0) also rejects NaN; the range is above 0 up to 86400, and "0.5" gives
            // 500 ms.
            if (!ok || !(seconds > 0) || seconds > 86400)
                return usageError(
                    QStringLiteral("\"%1\" is not a number of seconds from 0 to 86400").arg(args[i]));
            limits.idleMs = static_cast<qint64>(seconds * 1000);
        } else {
            return usageError(QStringLiteral("unknown argument \"%1\"").arg(args[i]));
        }
    }
    // The host is bracketed or free of ':' and brackets; the port is one to five digits.
    // "[::1]:5025" matches, "::1:5025" does not, and ":5025" leaves an empty host.
    static const QRegularExpression form(QStringLiteral("^(\\[[^\\]]+\\]|[^:\\[\\]]*):(\\d{1,5})$"));
    const auto m = form.match(listen);
    // Five digits allow up to 99999, so the range is checked here.
    if (!m.hasMatch() || m.captured(2).toInt() > 65535)
        return usageError(QStringLiteral("\"%1\" is not HOST:PORT").arg(listen));
    QString host = m.captured(1);
    // Drops the brackets so QHostAddress gets the bare IPv6 address.
    if (host.startsWith(u'[')) host = host.mid(1, host.size() - 2);
    // QHostAddress parses only numeric addresses; an empty host means loopback.
    QHostAddress address = host.isEmpty() ? QHostAddress(QHostAddress::LocalHost) : QHostAddress(host);
    // "localhost" is the one name accepted; any other name leaves a null address and the error
    // below.
    if (host.compare(u"localhost", Qt::CaseInsensitive) == 0) address = QHostAddress::LocalHost;
    if (address.isNull())
        return usageError(QStringLiteral("\"%1\" is not an IP address").arg(host));

    // Installed before the server starts, so a signal from here on ends the process.
    std::signal(SIGINT, endAtOnce);
    std::signal(SIGTERM, endAtOnce);
    // A Failure thrown while building the analyzer or server, or while listening, ends with status
    // 2 and its description.
    try {
        const auto analyzer = marlix::sim::SimulatedAnalyzer::fromEnvironment();
        marlix::sim::ScpiServer server(analyzer->sharedState(), marlix::ScpiTable::fromEnvironment(),
                                          limits);
        // Port 0 lets the system choose; server.port() below reports the one bound.
        server.listen(address, static_cast<quint16>(m.captured(2).toInt()));
        // IPv6 goes in brackets so the printed HOST:PORT can be given back to --listen.
        const QString shown = address.protocol() == QAbstractSocket::IPv6Protocol
                                  ? QLatin1Char('[') + address.toString() + QLatin1Char(']')
                                  : address.toString();
        std::printf("Listening on %s:%u\n", qPrintable(shown), server.port());
        // stdout is fully buffered on a pipe; flushing lets a parent read the line before the
        // event loop starts.
        std::fflush(stdout);
        return app.exec();
    } catch (const marlix::Failure& failure) {
        std::fprintf(stderr, "marlix-analyzer: %s\n", qPrintable(failure.description()));
        return 2;
    }
}
