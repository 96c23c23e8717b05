#pragma once

// The built programs, run as users run them: marlix-analyzer serving a
// profile on a loopback port, and marlix checking it over the network or in
// process. Each run gets its own home and data folders.

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace marlix::testing {

// marlix-analyzer on 127.0.0.1, port chosen by the system.
class AnalyzerServer {
  public:
    // `profile` empty: the built-in one. `env` adds to the environment.
    explicit AnalyzerServer(const QString& profile = {},
                            const QProcessEnvironment& env = QProcessEnvironment());
    ~AnalyzerServer();
    quint16 port() const { return port_; }
    QString resource() const;
    void kill();

  private:
    QProcess process_;
    quint16 port_ = 0;
};

struct RunOutcome {
    int status = -1;
    QString out;          // the console's output and errors, as the user sees them
    QString resultsPath;  // the folder named at the end ("Results folder: ...")
    qint64 ms = 0;
    std::shared_ptr<QTemporaryDir> home;  // holds the results until the outcome goes
};

// One run of marlix --console with `args` and no operator input.
class ProgramRun {
  public:
    ProgramRun();
    QProcessEnvironment env;
    std::shared_ptr<QTemporaryDir> home = std::make_shared<QTemporaryDir>();
    // Starts; `finish` waits for the end (up to 60 s).
    void start(const QStringList& args);
    RunOutcome finish();
    QProcess process;
};

RunOutcome RunProgram(const QStringList& args, const QProcessEnvironment& extra = {});

// The text of a results file, with any date and time taken out.
std::string ResultLines(const QString& path);

}  // namespace marlix::testing
