// marlix-analyzer: the simulated analyzer served over a SCPI socket, so the
// network backend, anyone's instrument scripts and VISA clients can be tried
// without an instrument.

#include <QCoreApplication>
#include <QHostAddress>
#include <QRegularExpression>
#include <csignal>
#include <cstdio>
#include <unistd.h>

#include "instrument/scpi_table.h"
#include "sim/scpi_server.h"
#include "sim/simulated_analyzer.h"

namespace {

const char* const kUsage =
    "Usage: marlix-analyzer [--listen HOST:PORT]\n"
    "\n"
    "Serves the simulated analyzer over SCPI on a raw TCP socket, as analyzers do on\n"
    "port 5025: commands and replies end in a line feed, several commands may share\n"
    "a line joined by ';'. One client at a time; the instrument keeps its state\n"
    "between connections.\n"
    "\n"
    "  --listen HOST:PORT  address to listen on (default 127.0.0.1:5025). PORT 0\n"
    "                      picks a free port. An IPv6 address goes in brackets:\n"
    "                      [::1]:5025. The first line printed is\n"
    "                      \"Listening on HOST:PORT\" with the port bound.\n"
    "  --help              this text\n"
    "\n"
    "The server has no access control: anyone who can reach the address can drive\n"
    "the simulated instrument. It listens on the loopback address unless told\n"
    "otherwise; give it another address only on a network you trust.\n"
    "\n"
    "Environment: MARLIX_ANALYZER (profile), MARLIX_ANALYZER_JOURNAL (journal file),\n"
    "MARLIX_TIME_SCALE, MARLIX_SCPI_TABLE (SCPI table replacing the built-in one).\n"
    "SIGINT and SIGTERM end it at once; the journal is written line by line.\n";

extern "C" void endAtOnce(int) { _exit(0); }

int usageError(const QString& message) {
    std::fprintf(stderr, "marlix-analyzer: %s\n\n%s", qPrintable(message), kUsage);
    return 2;
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QString listen = QStringLiteral("127.0.0.1:5025");
    marlix::sim::ScpiServerLimits limits;
    const QStringList args = app.arguments().mid(1);
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == u"--help" || args[i] == u"-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (args[i] == u"--listen" && i + 1 < args.size()) {
            listen = args[++i];
        } else if (args[i].startsWith(u"--listen=")) {
            listen = args[i].mid(9);
        } else if (args[i] == u"--idle-limit" && i + 1 < args.size()) {
            bool ok = false;
            const double seconds = args[++i].toDouble(&ok);
            if (!ok || !(seconds > 0) || seconds > 86400)
                return usageError(
                    QStringLiteral("\"%1\" is not a number of seconds from 0 to 86400").arg(args[i]));
            limits.idleMs = static_cast<qint64>(seconds * 1000);
        } else {
            return usageError(QStringLiteral("unknown argument \"%1\"").arg(args[i]));
        }
    }
    static const QRegularExpression form(QStringLiteral("^(\\[[^\\]]+\\]|[^:\\[\\]]*):(\\d{1,5})$"));
    const auto m = form.match(listen);
    if (!m.hasMatch() || m.captured(2).toInt() > 65535)
        return usageError(QStringLiteral("\"%1\" is not HOST:PORT").arg(listen));
    QString host = m.captured(1);
    if (host.startsWith(u'[')) host = host.mid(1, host.size() - 2);
    QHostAddress address = host.isEmpty() ? QHostAddress(QHostAddress::LocalHost) : QHostAddress(host);
    if (host.compare(u"localhost", Qt::CaseInsensitive) == 0) address = QHostAddress::LocalHost;
    if (address.isNull())
        return usageError(QStringLiteral("\"%1\" is not an IP address").arg(host));

    std::signal(SIGINT, endAtOnce);
    std::signal(SIGTERM, endAtOnce);
    try {
        const auto analyzer = marlix::sim::SimulatedAnalyzer::fromEnvironment();
        marlix::sim::ScpiServer server(analyzer->sharedState(), marlix::ScpiTable::fromEnvironment(),
                                          limits);
        server.listen(address, static_cast<quint16>(m.captured(2).toInt()));
        const QString shown = address.protocol() == QAbstractSocket::IPv6Protocol
                                  ? QLatin1Char('[') + address.toString() + QLatin1Char(']')
                                  : address.toString();
        std::printf("Listening on %s:%u\n", qPrintable(shown), server.port());
        std::fflush(stdout);
        return app.exec();
    } catch (const marlix::Failure& failure) {
        std::fprintf(stderr, "marlix-analyzer: %s\n", qPrintable(failure.description()));
        return 2;
    }
}
