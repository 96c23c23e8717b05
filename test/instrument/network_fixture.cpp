/*
 * Starts the programs that network tests talk to, as child processes with controlled environments.
 * `AnalyzerServer` launches the simulated analyzer on a free loopback port and learns the port
 * from its first output line. `resource` then turns that port into a socket resource string.
 * `ProgramRun` runs the main program in console mode with its own home and data folders and
 * collects its output, exit status and results folder. `ResultLines` reads a result file with
 * dates and times masked, so runs can be compared.
 */
#include "network_fixture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <stdexcept>

namespace marlix::testing {

// Starts from the caller's environment but removes any inherited `MARLIX_ANALYZER`, so only a
// non-empty `profile` sets it. Entries in `env` are inserted last and override both.
AnalyzerServer::AnalyzerServer(const QString& profile, const QProcessEnvironment& env) {
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.remove("MARLIX_ANALYZER");
    if (!profile.isEmpty()) e.insert("MARLIX_ANALYZER", profile);
    for (const QString& key : env.keys()) e.insert(key, env.value(key));
    process_.setProcessEnvironment(e);
    // The server's error output goes straight through, while its standard output stays readable
    // for the port line.
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Port 0 lets the system pick a free port, which is why the real port must be read back below.
    process_.start(QStringLiteral(MARLIX_ANALYZER_PROGRAM), {"--listen", "127.0.0.1:0"});
    // Allows 10 s to start and another 10 s for the first output; either timeout throws.
    if (!process_.waitForStarted(10000) || !process_.waitForReadyRead(10000))
        throw std::runtime_error("marlix-analyzer did not start");
    const QString first = QString::fromUtf8(process_.readLine()).trimmed();
    static const QRegularExpression form("^Listening on 127\\.0\\.0\\.1:(\\d+)$");
    const auto m = form.match(first);
    if (!m.hasMatch()) throw std::runtime_error("unexpected first line: " + first.toStdString());
    // The captured group holds only digits, so `toUInt` succeeds; the result is narrowed to a
    // 16-bit port.
    port_ = static_cast<quint16>(m.captured(1).toUInt());
}

AnalyzerServer::~AnalyzerServer() { kill(); }

QString AnalyzerServer::resource() const {
    return QStringLiteral("TCPIP0::127.0.0.1::%1::SOCKET").arg(port_);
}

// Does nothing if the server has already exited, which lets the destructor run after an explicit
// `kill`.
void AnalyzerServer::kill() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.kill();
    process_.waitForFinished(10000);
}

// Removes these variables so they reach the program only through `env` or `RunProgram`'s extras.
// Home, data and config all point inside `home`, so the run reads and writes there.
ProgramRun::ProgramRun() {
    env = QProcessEnvironment::systemEnvironment();
    for (const char* key : {"MARLIX_ANALYZER", "MARLIX_ANALYZER_JOURNAL", "MARLIX_SCPI_LOG",
                            "MARLIX_SCPI_TABLE", "MARLIX_SCPI_TIMEOUT"})
        env.remove(key);
    env.insert("HOME", home->path());
    env.insert("XDG_DATA_HOME", home->path() + "/data");
    env.insert("XDG_CONFIG_HOME", home->path() + "/config");
    env.insert("MARLIX_TIME_SCALE", "0");
}

// Merged channels put error output into what `finish` collects. Closing the write channel means
// the program sees end of input at once.
void ProgramRun::start(const QStringList& args) {
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral(MARLIX_PROGRAM), QStringList{"--console"} + args);
    process.closeWriteChannel();
}

// After 60 s the process is killed and the outcome is returned with only `home` filled in.
RunOutcome ProgramRun::finish() {
    RunOutcome o;
    o.home = home;
    QElapsedTimer t;
    t.start();
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return o;
    }
    o.ms = t.elapsed();
    // A crash gives -1, so it cannot be mistaken for any normal exit code.
    o.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    o.out = QString::fromLocal8Bit(process.readAll());
    // The results folder is whatever follows "Results folder: " on its line, up to the newline.
    static const QRegularExpression folder("Results folder: (.*)\n");
    const auto m = folder.match(o.out);
    if (m.hasMatch()) o.resultsPath = m.captured(1);
    return o;
}

// The extras are inserted after the constructor's defaults, so they can override `HOME` or the
// time scale.
RunOutcome RunProgram(const QStringList& args, const QProcessEnvironment& extra) {
    ProgramRun run;
    for (const QString& key : extra.keys()) run.env.insert(key, extra.value(key));
    run.start(args);
    return run.finish();
}

// Returns a readable marker instead of throwing when the file cannot be opened. Day-month-year
// dates, numeric dates, clock times and the number after "[NUMDATE] " are each replaced with
// "<date>".
std::string ResultLines(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return "(cannot read " + path.toStdString() + ")";
    static const QRegularExpression date(
        "\\d{1,2} [A-Z][a-z]{2} \\d{4}|\\d{1,2}-\\d{1,2}-\\d{4}|\\d{1,2}:\\d{2}:\\d{2}|"
        "(?<=\\[NUMDATE\\] )[\\d.]+");
    return QString::fromUtf8(f.readAll()).replace(date, "<date>").toStdString();
}

}  // namespace marlix::testing
