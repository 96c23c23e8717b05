/*
 * Checks the console front end: ParseConsoleCommand maps a typed line to an OperatorAction or a
 * problem text, ConsoleCommandText maps an action back, ConsoleView prints what the model signals
 * to two streams and posts parsed lines to the model, and CommandsForControlsNamed turns a
 * prompt's quoted control names into commands.
 */
#include <gtest/gtest.h>

#include <QTemporaryFile>
#include <QTest>
#include <cstdio>

#include "support/history_fixture.h"
#include "ui/console_view.h"

using namespace marlix;
using namespace marlix::ui;

// Case and surrounding blanks are ignored, as the padded, capitalized Continue row shows, and an
// empty line stands for the Default action.
TEST(ConsoleCommands, EachCommandStandsForItsControl) {
    struct Row {
        const char* line;
        ActionKind kind;
        bool on;
        const char* text;
        int index;
    } rows[] = {
        {"begin", ActionKind::Begin, false, "", 0},
        {"  Continue ", ActionKind::Continue, false, "", 0},
        {"pause", ActionKind::Pause, false, "", 0},
        {"exit", ActionKind::Exit, false, "", 0},
        {"view", ActionKind::ViewResults, false, "", 0},
        {"yes", ActionKind::Yes, false, "", 0},
        {"no", ActionKind::No, false, "", 0},
        {"ok", ActionKind::Ok, false, "", 0},
        {"all-ports on", ActionKind::AllPorts, true, "", 0},
        {"all-ports off", ActionKind::AllPorts, false, "", 0},
        {"pause-on-failure on", ActionKind::PauseOnFailure, true, "", 0},
        {"unique off", ActionKind::UniqueName, false, "", 0},
        {"show-limits on", ActionKind::ShowLimits, true, "", 0},
        {"looping on", ActionKind::Looping, true, "", 0},
        {"loops 3", ActionKind::Loops, false, "3", 0},
        {"interval 0", ActionKind::Interval, false, "0", 0},
        {"init-delay 100", ActionKind::InitDelay, false, "100", 0},
        {"sweep-while-waiting off", ActionKind::SweepWhileWaiting, false, "", 0},
        {"toggle-limits", ActionKind::ToggleLimits, false, "", 0},
        {"toggle-wide", ActionKind::ToggleWide, false, "", 0},
        {"info 7", ActionKind::Info, false, "", 7},
        {"about", ActionKind::About, false, "", 0},
        {"trend", ActionKind::Trend, false, "", 0},
        {"", ActionKind::Default, false, "", 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.line);
        const ConsoleCommand command = ParseConsoleCommand(QLatin1String(r.line));
        ASSERT_TRUE(command.action.has_value());
        EXPECT_TRUE(command.problem.isEmpty());
        const OperatorAction& action = *command.action;
        EXPECT_EQ(action.kind, r.kind);
        EXPECT_EQ(action.on, r.on);
        EXPECT_EQ(action.text, QLatin1String(r.text));
        EXPECT_EQ(action.index, r.index);
        // Messages about a command name it as it is typed.
        if (*r.line) {
            // Round trip: the action turned back into text equals the trimmed lowercase line; the
            // empty line is left out since it has no typed form to compare.
            EXPECT_EQ(ConsoleCommandText(action), QString(QLatin1String(r.line)).trimmed().toLower());
        }
    }
}

// list expects the unknown or help flag: an unknown word, where only the first word is named, or
// help with no problem text; a known command with a bad argument names its problem without either
// flag.
TEST(ConsoleCommands, ALineThatIsNoCommandSaysWhy) {
    struct Row {
        const char* line;
        const char* problem;
        bool list;
    } rows[] = {
        {"bgein", "Unknown command: bgein", true},
        {"launch now", "Unknown command: launch", true},
        {"info 9", "info takes a test number from 0 to 7", false},
        {"info -1", "info takes a test number from 0 to 7", false},
        {"info x", "info takes a test number from 0 to 7", false},
        {"info", "info takes a test number from 0 to 7", false},
        {"begin now", "begin takes no argument", false},
        {"all-ports maybe", "all-ports takes on or off", false},
        {"loops", "loops takes a number", false},
        {"help", "", true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.line);
        const ConsoleCommand command = ParseConsoleCommand(QLatin1String(r.line));
        EXPECT_FALSE(command.action.has_value());
        EXPECT_EQ(command.problem, QLatin1String(r.problem));
        EXPECT_EQ(command.help || command.unknown, r.list);
    }
}

TEST(ConsoleView, PrintsWhatTheWindowShowsAndPostsCommands) {
    WindowModel model;
    FILE* out = std::tmpfile();
    FILE* err = std::tmpfile();
    {
        // The view writes to out and err; it is destroyed at the end of this block, before either
        // file is read back.
        ConsoleView view(model, -1, out, err);
        model.showPrompt(QStringLiteral("Checking System"));
        model.setStatus(QStringLiteral("Checking Port 2"));
        emit model.messageBoxShown({QStringLiteral("Phase Lock Lost!"), QStringLiteral("a\nb"),
                                    BoxIcon::Exclamation, BoxButtons::YesNo});
        emit model.errorEnded(QStringLiteral("Disk full"));
        // continue posts a Continue action; nonsense writes its problem to err and the command
        // list to out; info 9 writes only its problem, since a bad argument brings no list.
        view.handleLine(QStringLiteral("continue"));
        view.handleLine(QStringLiteral("nonsense"));
        view.handleLine(QStringLiteral("info 9"));
    }
    auto read = [](FILE* f) {
        std::rewind(f);
        QByteArray all;
        char buf[512];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) all.append(buf, n);
        std::fclose(f);
        return QString::fromLocal8Bit(all);
    };
    // Each model signal has its own form: the prompt as is, the status after [Status], a box as
    // its bracketed title, its text lines and a hint for its buttons.
    EXPECT_EQ(read(out), QStringLiteral("Checking System\n[Status] Checking Port 2\n[Phase Lock Lost!]\na\nb\n"
                                        "(answer: yes or no)\n") + ConsoleCommandList() + "\n");
    EXPECT_EQ(read(err), QStringLiteral("Error: Disk full\nUnknown command: nonsense\n"
                                        "info takes a test number from 0 to 7\n"));
    ASSERT_TRUE(model.hasPending());
    EXPECT_EQ(model.take().kind, ActionKind::Continue);
    EXPECT_FALSE(model.hasPending());
    EXPECT_TRUE(model.inputEnded());  // no input at all is an input that has ended
}

TEST(ConsoleHints, ThePromptsControlsAsCommandsInTheOrderNamed) {
    struct Row {
        const char* prompt;
        const char* commands;
    } rows[] = {
        {"Connect Short or Open to Port 2\n\nPress 'Continue' when ready.", "continue"},
        {"\n\n                           Click 'Continue' when ready.", "continue"},
        {"Operator's Check is complete, but one or more tests have failed!\n"
         "You can select 'View Results' to review all test result data, or\n"
         "you can repeat this test by clicking on 'Begin'\n\n"
         "Click on the test name at right for a brief description of each test.",
         "view, begin, info N"},
        {"All loops completed and Marlix passed.  Press Exit when ready.", "exit"},
        {"Checking Receiver Calibration", ""},
        // Only a control's name in quotes is one: the word alone is not.
        {"Begin and continue are words here", ""},
    };
    // Only quoted names count, listed in the order the prompt names them and joined by a comma and
    // a blank; a prompt without one gives an empty string.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.prompt);
        EXPECT_EQ(CommandsForControlsNamed(QString::fromUtf8(r.prompt)), QLatin1String(r.commands));
    }
}

// The console's trend reads the history beside the run: asking for it
// returns at once, and the table follows when it is read.
class ConsoleTrend : public marlix::testing::HistoryCommandFixture {};

// ftell still being 0 right after the emit shows nothing was written during the request; qWaitFor
// then pumps events for up to 10000 ms until the table appears.
TEST_F(ConsoleTrend, TheTableArrivesWithoutHoldingTheRun) {
    WindowModel model;
    FILE* out = std::tmpfile();
    QString printed;
    {
        ConsoleView view(model, -1, out, stderr);
        emit model.trendRequested(dir.path() + "/Service/Results/T4412A_MY1/" + kHistoryFileName, "MY1");
        EXPECT_EQ(std::ftell(out), 0) << "the table was read before the request returned";
        EXPECT_TRUE(QTest::qWaitFor([&] { return std::ftell(out) > 0; }, 10000));
        std::rewind(out);
        char buf[4096];
        // A single read of at most 4096 bytes; the checks only look at its start and at one
        // phrase.
        const size_t n = std::fread(buf, 1, sizeof buf, out);
        printed = QString::fromLocal8Bit(buf, qsizetype(n));
    }
    // out is closed only after the view has been destroyed at the end of the block above.
    std::fclose(out);
    EXPECT_TRUE(printed.startsWith("T4412A MY1: 4 passes\n")) << printed.toStdString();
    EXPECT_TRUE(printed.contains("drifting toward 1 dB")) << printed.toStdString();
}
