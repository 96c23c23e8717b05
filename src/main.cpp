// Marlix: the operator's check of a vector network analyzer, against the
// simulated analyzer application or, over the network, a real analyzer.

#include <QCoreApplication>
#include <cstdio>
#include <memory>

#include "app/history_commands.h"
#include "app/program.h"
#include "app/real_clock.h"
#include "app/session.h"
#include "app/switch_warnings.h"
#include "app/usage.h"
#include "app/window_model.h"
#include "instrument/program_files.h"
#include "instrument/scpi_backend.h"
#include "sim/simulated_analyzer.h"
#include "ui/console_view.h"
#ifdef MARLIX_WITH_UI
#include <QApplication>

#include "ui/main_window.h"
#include "ui/trend_charts.h"
#endif

namespace {

// True when any of the three variables is set, whatever its value. QT_QPA_PLATFORM counts because
// it chooses the platform the widgets run on.
bool displayAvailable() {
    return qEnvironmentVariableIsSet("DISPLAY") || qEnvironmentVariableIsSet("WAYLAND_DISPLAY") ||
           qEnvironmentVariableIsSet("QT_QPA_PLATFORM");
}

void nameApplication() {
    QCoreApplication::setOrganizationName(QStringLiteral("Marlix"));
    QCoreApplication::setApplicationName(QStringLiteral("Marlix"));
}

// The history commands run without the check and without a window; the
// trend picture needs the widget library, so it gets an off-screen one.
int runHistoryCommand(const marlix::HistoryCommand& command, int argc, char* argv[]) {
    // `writer` stays default-constructed unless this is a trend picture command that has an output
    // file.
    std::unique_ptr<QCoreApplication> app;
    marlix::TrendPictureWriter writer;
#ifdef MARLIX_WITH_UI
    if (command.kind == marlix::HistoryCommand::Kind::Trend && !command.out.isEmpty()) {
        // With no display, the widget application is started off-screen so that creating it does
        // not depend on a display.
        if (!displayAvailable()) qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QApplication>(argc, argv);
        writer = &marlix::ui::WriteTrendPicture;
    }
#endif
    // Every other history command gets only the core application. An application object must exist
    // before any other Qt object is made.
    if (!app) app = std::make_unique<QCoreApplication>(argc, argv);
    nameApplication();
    try {
        const auto analyzer = marlix::sim::SimulatedAnalyzer::fromEnvironment();
        return marlix::RunHistoryCommand(command, *analyzer, writer, stdout, stderr);
    } catch (const marlix::Failure& failure) {
        std::fprintf(stderr, "Error: %s\n", qPrintable(failure.description()));
        // Exit status 2 for any Failure, as in main.
        return 2;
    }
}

}  // namespace

int main(int argc, char* argv[]) {
    QStringList arguments;
    // The program's own name (argv[0]) is skipped, and each argument is decoded with the local
    // 8-bit encoding.
    for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    // Asking how to use the program starts nothing: no analyzer, no files.
    if (marlix::AsksForUsage(arguments)) {
        std::fputs(qPrintable(marlix::ProgramUsage(marlix::ui::ConsoleCommandList(),
                                                  marlix::DataFile(QStringLiteral("profiles")))), stdout);
        return 0;
    }
    if (marlix::AsksForVersion(arguments)) {
        std::printf("marlix %s\n", qPrintable(marlix::ProgramVersion()));
        return 0;
    }

    QStringList switches;
    bool console = false;
    // Only `--console` is taken out. Every other argument is kept in its order, for the history
    // command and the command line.
    for (const QString& arg : arguments) {
        if (arg == QLatin1String("--console")) {
            console = true;
        } else {
            switches << arg;
        }
    }
    std::optional<marlix::HistoryCommand> history;
    try {
        // A Failure here is a malformed history switch. An empty result means the check itself
        // runs.
        history = marlix::TakeHistoryCommand(switches);
    } catch (const marlix::Failure& failure) {
        std::fprintf(stderr, "Error: %s\n", qPrintable(failure.description()));
        return 2;
    }
    // A history command never reaches the window-or-console choice below.
    if (history) return runHistoryCommand(*history, argc, argv);
#ifdef MARLIX_WITH_UI
    // With no display, the window is not attempted.
    if (!displayAvailable()) console = true;
#else
    console = true;
#endif

    std::unique_ptr<QCoreApplication> app;
#ifdef MARLIX_WITH_UI
    // The widget application is made only for the window. The console gets the core application.
    if (!console) app = std::make_unique<QApplication>(argc, argv);
#endif
    if (!app) app = std::make_unique<QCoreApplication>(argc, argv);
    nameApplication();

    marlix::RealClock clock(marlix::RealClock::timeScaleFromEnvironment());
    std::unique_ptr<marlix::sim::SimulatedAnalyzer> analyzer;
    std::unique_ptr<marlix::AnalyzerRouter> router;
    // The analyzer and its router are built before the session, and any Failure ends the run with
    // status 2 before a view exists.
    try {
        analyzer = marlix::sim::SimulatedAnalyzer::fromEnvironment();
        router = std::make_unique<marlix::AnalyzerRouter>(
            *analyzer, marlix::ScpiTable::fromEnvironment(), clock);
    } catch (const marlix::Failure& failure) {
        std::fprintf(stderr, "Error: %s\n", qPrintable(failure.description()));
        return 2;
    }

    marlix::WindowModel model;
    // Posting input wakes the clock.
    QObject::connect(&model, &marlix::WindowModel::inputPosted, &clock, &marlix::RealClock::wake);
    marlix::Session session(*router, clock, model);

    // The window and view are declared after the session. They are therefore destroyed before the
    // session, model, router and analyzer they hold on to.
    std::unique_ptr<QObject> view;
#ifdef MARLIX_WITH_UI
    std::unique_ptr<marlix::ui::MainWindow> window;
    if (!console) {
        window = std::make_unique<marlix::ui::MainWindow>(model);
        window->show();
    }
#endif
    if (console) view = std::make_unique<marlix::ui::ConsoleView>(model, 0);

    // The remaining switches are joined into one command line. Its warnings go to stderr before
    // the program runs.
    const QString commandLine = marlix::JoinCommandLine(switches);
    for (const QString& warning : marlix::SwitchWarnings(commandLine))
        std::fprintf(stderr, "%s\n", qPrintable(warning));
    return marlix::RunProgram(session, commandLine);
}
