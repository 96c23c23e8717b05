#pragma once

// A whole program session against the simulated analyzer, on virtual time,
// with its results folder in a temporary directory.

#include <QTemporaryDir>
#include <memory>

#include "app/session.h"
#include "app/window_model.h"
#include "sim/simulated_analyzer.h"
#include "support/virtual_clock.h"

namespace marlix::testing {

class SessionFixture {
public:
    // `profileJson` is a simulated-analyzer profile (e.g. R"({"ports": 4})");
    // its directoryPath is set to the temporary directory unless given.
    explicit SessionFixture(const QByteArray& profileJson = "{}");
    ~SessionFixture();

    // Start-up as the program runs it, with this command line.
    void startUp(const QString& commandLine = {});
    // Opens the results log and CSV file as a pass does.
    void openFiles();
    // Closes them with their footers.
    void closeFiles();

    // Posts operator actions (held until their control is available).
    void post(ActionKind kind, bool on = false, const QString& text = {}, int index = 0);
    void endInput() { window.endInput(); }

    // Lines of a file in the results folder, without their CR LF.
    QStringList fileLines(const QString& name) const;
    QStringList logLines() const { return fileLines(QStringLiteral("MarlixLog.txt")); }
    QStringList csvLines() const { return fileLines(QStringLiteral("MarlixLog.csv")); }
    // The journal lines that contain `fragment`.
    QStringList journalWith(const QString& fragment) const;

    QTemporaryDir dir;
    std::unique_ptr<sim::SimulatedAnalyzer> analyzer;
    VirtualClock clock;
    WindowModel window;
    std::unique_ptr<Session> session;
};

}  // namespace marlix::testing
