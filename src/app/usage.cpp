/*
 * Builds the --help text and recognises the help and version requests among the program's
 * arguments. ProgramUsage joins fixed text with two values from the caller: the console's own
 * command list, indented two blanks per line, and the folder holding the shipped analyzer
 * profiles, placed in the Environment section. AsksForUsage and AsksForVersion only test the raw
 * argument list, so the caller can decide before any start-up work whether to print and stop.
 */
#include "app/usage.h"

namespace marlix {

QString ProgramUsage(const QString& consoleCommands, const QString& profilesFolder) {
    QString commands;
    // Each line of the console's list gets a two-blank indent. A trailing newline in
    // consoleCommands yields a last empty line, which becomes a line of just two blanks.
    for (const QString& line : consoleCommands.split(QLatin1Char('\n')))
        commands += QStringLiteral("  ") + line + QLatin1Char('\n');
    // The text is built in three pieces: the commands are inserted after the console paragraph,
    // and profilesFolder continues the MARLIX_ANALYZER entry on its third line.
    return QStringLiteral(
               "Usage: marlix [--console] [switches]\n"
               "       marlix --sync-history\n"
               "       marlix --export-history [--serial S]\n"
               "       marlix --trend [--serial S] [--out FILE] [--top N]\n"
               "       marlix --help | /?\n"
               "       marlix --version\n"
               "\n"
               "Runs the operator's check of a vector network analyzer: eight hardware tests,\n"
               "a results log, a CSV file and a status file. The window is used when a display\n"
               "is available; --console, or a machine without a display, runs the same check\n"
               "in the terminal.\n"
               "\n"
               "Switches (found anywhere on the command line, in any letter case):\n"
               "  /AUTO                   start the check at once, standards on all ports;\n"
               "                          archive the log and end after the pass\n"
               "  /AUTO1                  like /AUTO, but stay open with the verdict\n"
               "  /SPECS                  add the limits to the measurement lines\n"
               "  /NOKEYS, /HIDE          hide the analyzer application's keys, or the\n"
               "                          application itself, after every preset\n"
               "  /LOG                    leave the analyzer in a logarithmic sweep at the end\n"
               "  /ADC                    the System test reports every node it reads\n"
               "  /WIDE                   wider receiver limits (extreme temperatures)\n"
               "  /EXIT                   end the program at the end of the check\n"
               "  /HOLD                   do not keep the analyzer sweeping between loop passes\n"
               "  /QUICK                  leave out the waits that only pace the screen\n"
               "  /LOOP n                 loop mode: n passes (below 2, or missing: 5)\n"
               "  /DELAY n                loop mode with n minutes between passes\n"
               "  /ResourceName \"name\"    the instrument to check, as a VISA resource:\n"
               "                          TCPIP0::host::5025::SOCKET reaches a real analyzer\n"
               "  /InstrumentName \"name\"  shown in the window caption\n"
               "\n"
               "The console (--console) prints what the window shows and reads one command\n"
               "per line from standard input:\n") +
           commands +
           QStringLiteral(
               "\n"
               "History commands (run instead of the check):\n"
               "  --sync-history          send the passes the fleet database missed\n"
               "  --export-history [--serial S]\n"
               "                          every recorded pass as JSON Lines on standard output\n"
               "  --trend [--serial S] [--out FILE] [--top N]\n"
               "                          the trend ranking as a table, or with --out its\n"
               "                          plots as a PNG or SVG picture (N plots; 0: all)\n"
               "\n"
               "Environment:\n"
               "  MARLIX_ANALYZER         JSON profile of the simulated analyzer (unset: a\n"
               "                          healthy 2-port one); the shipped profiles are in\n"
               "                          ") + profilesFolder + QStringLiteral("\n"
               "  MARLIX_ANALYZER_JOURNAL file of one line per analyzer operation\n"
               "  MARLIX_TIME_SCALE       factor on every wait; 0 runs without waiting\n"
               "  MARLIX_SCPI_LOG         over the network: a trace of every line sent and read\n"
               "  MARLIX_SCPI_TIMEOUT     over the network: seconds allowed for each reply\n"
               "  MARLIX_SCPI_TABLE       SCPI table replacing the built-in one\n"
               "  MARLIX_HISTORY          postgresql://user@host:port/database: also record\n"
               "                          every pass in this fleet database\n"
               "\n"
               "Exit status:\n"
               "  0  the last pass passed, or no pass was run\n"
               "  1  the last pass failed (in loop mode: any pass failed)\n"
               "  2  an error ended the program (its description is shown)\n"
               "  3  the operator ended the program before the check finished\n"
               "\n"
               "The manual page marlix(1) says more.\n");
}

// Only exact, case-sensitive matches count. "--HELP" and "/HELP" are not recognised, while "/?" is
// accepted alongside the two dashed forms.
bool AsksForUsage(const QStringList& arguments) {
    for (const QString& a : arguments)
        if (a == QLatin1String("--help") || a == QLatin1String("-h") || a == QLatin1String("/?"))
            return true;
    return false;
}

bool AsksForVersion(const QStringList& arguments) {
    // Only the exact argument "--version" matches; a short form such as "-v" does not.
    return arguments.contains(QStringLiteral("--version"));
}

}  // namespace marlix
