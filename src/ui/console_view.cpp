/*
 * Joins the window model to a terminal. Each model signal becomes printed lines on out, and
 * errors, held commands and refused commands go to err. Lines read from the input descriptor are
 * parsed into operator actions and posted to the model. One table of commands serves both the
 * parser and ConsoleCommandText, so a command's word and its argument kind live in one place.
 * Input arrives through a socket notifier and is buffered until a newline. At end of input, a last
 * line without a newline is still handled, and then the model is told that input has ended.
 */
#include "ui/console_view.h"

#include <QSocketNotifier>
#include <algorithm>
#include <iterator>
#include <unistd.h>

#include "app/history_commands.h"
#include "instrument/program_files.h"
#include "ui/test_descriptions.h"

namespace marlix::ui {

namespace {

// Only the exact lower-case words count. The parser lowers the argument first, so "ON" works too;
// any other word gives no value and the command is rejected.
std::optional<bool> onOff(const QString& word) {
    if (word == QLatin1String("on")) return true;
    if (word == QLatin1String("off")) return false;
    return std::nullopt;
}

// What follows a command's word.
enum class Argument { None, OnOff, Text, TestIndex };

// One row of kCommands: the word typed, the action it posts and the kind of argument that follows
// the word.
struct Command {
    const char* word;
    ActionKind kind;
    Argument argument;
};

// One row per command; the parser and the messages about a command both read it.
const Command kCommands[] = {
    {"begin", ActionKind::Begin, Argument::None},
    {"continue", ActionKind::Continue, Argument::None},
    {"pause", ActionKind::Pause, Argument::None},
    {"exit", ActionKind::Exit, Argument::None},
    {"view", ActionKind::ViewResults, Argument::None},
    {"yes", ActionKind::Yes, Argument::None},
    {"no", ActionKind::No, Argument::None},
    {"ok", ActionKind::Ok, Argument::None},
    {"all-ports", ActionKind::AllPorts, Argument::OnOff},
    {"pause-on-failure", ActionKind::PauseOnFailure, Argument::OnOff},
    {"unique", ActionKind::UniqueName, Argument::OnOff},
    {"show-limits", ActionKind::ShowLimits, Argument::OnOff},
    {"looping", ActionKind::Looping, Argument::OnOff},
    {"loops", ActionKind::Loops, Argument::Text},
    {"interval", ActionKind::Interval, Argument::Text},
    {"init-delay", ActionKind::InitDelay, Argument::Text},
    {"sweep-while-waiting", ActionKind::SweepWhileWaiting, Argument::OnOff},
    {"toggle-limits", ActionKind::ToggleLimits, Argument::None},
    {"toggle-wide", ActionKind::ToggleWide, Argument::None},
    {"info", ActionKind::Info, Argument::TestIndex},
    {"about", ActionKind::About, Argument::None},
    {"trend", ActionKind::Trend, Argument::None},
};

// The message for a command typed with a wrong or missing argument; ParseConsoleCommand sets it
// before checking and clears it once the line is accepted.
QString argumentNeeded(const Command& c) {
    const QString word = QLatin1String(c.word);
    switch (c.argument) {
        case Argument::None: return word + QStringLiteral(" takes no argument");
        case Argument::OnOff: return word + QStringLiteral(" takes on or off");
        case Argument::Text: return word + QStringLiteral(" takes a number");
        case Argument::TestIndex: return word + QStringLiteral(" takes a test number from 0 to 7");
    }
    // Reached only for an Argument value outside the named enumerators, since every named case
    // returns above.
    return {};
}

// Printed once at start-up, so that whoever reads the console knows why the
// lines follow each other without a pause; the files say nothing of it.
QString QuickPassLine() {
    return QStringLiteral("Quick pass (/QUICK): only the waits the analyzer needs; the waits "
                          "that pace the screen are left out.");
}

}  // namespace

// Each phrase is looked up by its first place in the prompt, and sorting the pairs by that
// position lists the commands in the order the prompt names them. For example, "Press Exit or
// 'Begin'" finds 'Press Exit' at 0 and 'Begin' at 14, which gives "exit, begin". A phrase named
// twice is still listed once.
QString CommandsForControlsNamed(const QString& prompt) {
    static const struct {
        const char* phrase;
        const char* command;
    } kNamed[] = {{"'Begin'", "begin"},       {"'Continue'", "continue"},
                  {"'View Results'", "view"}, {"Press Exit", "exit"},
                  {"test name at right", "info N"}};
    QList<std::pair<qsizetype, QString>> found;
    for (const auto& named : kNamed) {
        const qsizetype at = prompt.indexOf(QLatin1String(named.phrase));
        if (at >= 0) found.append({at, QLatin1String(named.command)});
    }
    std::sort(found.begin(), found.end());
    QStringList commands;
    for (const auto& command : found) commands << command.second;
    return commands.join(QStringLiteral(", "));
}

// Written by hand rather than built from kCommands, so a new row in the table must also be added
// here.
QString ConsoleCommandList() {
    return QStringLiteral(
        "Commands: begin, continue, pause, exit, view | yes, no, ok |\n"
        "  all-ports on|off, pause-on-failure on|off, unique on|off, show-limits on|off |\n"
        "  looping on|off, loops N, interval N, init-delay N, sweep-while-waiting on|off |\n"
        "  toggle-limits, toggle-wide | info N (0-7), about, trend, help |\n"
        "  an empty line presses the button that has the focus");
}

ConsoleCommand ParseConsoleCommand(const QString& line) {
    // simplified() folds runs of spaces and tabs into one, so the words split cleanly; the
    // argument keeps its case, while the command word is lowered below.
    const QStringList words = line.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    ConsoleCommand result;
    if (words.isEmpty()) {
        // A blank or all-space line becomes the Default action, with no argument.
        result.action = OperatorAction{ActionKind::Default, false, {}, 0};
        return result;
    }
    const QString word = words.at(0).toLower();
    // "help" is checked before the table because it posts no action; "help" with an argument falls
    // through to the table lookup and is reported as unknown.
    if (word == QLatin1String("help") && words.size() == 1) {
        result.help = true;
        return result;
    }
    const auto command = std::find_if(std::begin(kCommands), std::end(kCommands),
                                      [&](const Command& c) { return word == QLatin1String(c.word); });
    if (command == std::end(kCommands)) {
        result.unknown = true;
        result.problem = QStringLiteral("Unknown command: ") + words.at(0);
        return result;
    }
    const int argumentCount = command->argument == Argument::None ? 0 : 1;
    // The problem is filled in before checking, so every early return below reports it. For
    // example, "loops" alone has 1 word instead of 2 and returns "loops takes a number".
    result.problem = argumentNeeded(*command);
    if (words.size() != 1 + argumentCount) return result;
    const QString arg = argumentCount ? words.at(1) : QString();
    OperatorAction action{command->kind, false, {}, 0};
    switch (command->argument) {
        case Argument::None: break;
        case Argument::OnOff: {
            const auto on = onOff(arg.toLower());
            if (!on) return result;
            action.on = *on;
            break;
        }
        // Text arguments are not checked as numbers here; "loops abc" is posted as it stands.
        case Argument::Text: action.text = arg; break;
        case Argument::TestIndex: {
            bool isNumber = false;
            // toInt fails on anything but a whole number, such as "info 2.5" or "info x", and the
            // range check keeps the index below kTestCount.
            action.index = arg.toInt(&isNumber);
            if (!isNumber || action.index < 0 || action.index >= kTestCount) return result;
            break;
        }
    }
    // Only a fully valid line gets here, so the problem set above is dropped.
    result.problem.clear();
    result.action = action;
    return result;
}

// The reverse of the parser: the first table row with the action's kind gives the word, and the
// argument is written back the way it would be typed, such as "pause-on-failure off". A kind with
// no row gives an empty string.
QString ConsoleCommandText(const OperatorAction& action) {
    // Default has no row in the table; it only comes from an empty line.
    if (action.kind == ActionKind::Default) return QStringLiteral("(empty line)");
    const auto command = std::find_if(std::begin(kCommands), std::end(kCommands),
                                      [&](const Command& c) { return c.kind == action.kind; });
    if (command == std::end(kCommands)) return {};
    const QString word = QLatin1String(command->word);
    switch (command->argument) {
        case Argument::None: return word;
        case Argument::OnOff: return word + (action.on ? QStringLiteral(" on") : QStringLiteral(" off"));
        case Argument::Text: return word + QLatin1Char(' ') + action.text;
        case Argument::TestIndex: return word + QLatin1Char(' ') + QString::number(action.index);
    }
    return word;
}

ConsoleView::ConsoleView(WindowModel& model, int inputFd, FILE* out, FILE* err)
    : model_(model), fd_(inputFd), out_(out), err_(err) {
    // The lambda keeps its own mutable shown flag, so the quick-pass line is printed at most once,
    // at the first change that reports a quick pass.
    connect(&model, &WindowModel::changed, this, [this, shown = false]() mutable {
        if (shown || !model_.state().quickPass) return;
        shown = true;
        print(QuickPassLine());
    });
    connect(&model, &WindowModel::changed, this, &ConsoleView::showIdentityOnce);
    connect(&model, &WindowModel::promptShown, this, [this](const QString& text) {
        const WindowState& w = model_.state();
        // The line with the value follows; printing the heading too would
        // show every such line twice.
        if (w.promptAwaitsValue) return;
        for (const QString& line : text.split(QLatin1Char('\n'))) print(line);
        // The hint of commands to type is added only when the prompt waits for the operator and
        // names at least one known control.
        if (!w.promptAwaitsOperator) return;
        const QString commands = CommandsForControlsNamed(text);
        if (!commands.isEmpty()) print(QStringLiteral("(type: %1)").arg(commands));
    });
    connect(&model, &WindowModel::statusShown, this,
            [this](const QString& text) { print(QStringLiteral("[Status] ") + text); });
    connect(&model, &WindowModel::testStarted, this, &ConsoleView::showProgress);
    connect(&model, &WindowModel::analyzerShown, this, [this](const QString& text) { print(text); });
    connect(&model, &WindowModel::verdictShown, this, &ConsoleView::showCells);
    connect(&model, &WindowModel::messageBoxShown, this, [this](const MessageBox& box) {
        print(QStringLiteral("[%1]").arg(box.title));
        for (const QString& line : box.text.split(QLatin1Char('\n'))) print(line);
        // Tells the reader which commands answer the box, matching the buttons it has.
        print(box.buttons == BoxButtons::YesNo ? QStringLiteral("(answer: yes or no)")
                                               : QStringLiteral("(answer: ok)"));
    });
    connect(&model, &WindowModel::infoRequested, this, [this](int test) {
        print(QStringLiteral("[Test Description for %1]").arg(TestName(test)));
        for (const QString& line : TestDescription(test)) print(line);
    });
    connect(&model, &WindowModel::aboutRequested, this, [this] {
        print(QStringLiteral("[About] Operator's Check"));
        print(QString::fromLatin1(kRevisionText));
        print(QStringLiteral("Marlix ") + ProgramVersion());
    });
    connect(&model, &WindowModel::helpRequested, this,
            [this](const QString& file) { print(QStringLiteral("Help file: ") + file); });
    connect(&model, &WindowModel::viewResultsRequested, this,
            [this](const QString& path) { print(QStringLiteral("Results log: ") + path); });
    connect(&model, &WindowModel::errorEnded, this, [this](const QString& description) {
        // Errors that end the run go to standard error, so they stay apart from the normal output.
        std::fputs(qPrintable(QStringLiteral("Error: ") + description + QLatin1Char('\n')), err_);
        std::fflush(err_);
    });
    connect(&model, &WindowModel::historyProblem, this,
            [this](const QString& text) { print(QStringLiteral("[History] ") + text); });
    connect(&model, &WindowModel::trendRequested, this,
            [this](const QString& file, const QString& serial) {
                // Read on a thread of its own: a long history takes seconds,
                // and the run's prompts and waits go on meanwhile.
                LoadTrendsInBackground(this, file, serial, [this](const TrendReport& report) {
                    // An error and a result can both be printed: first the error, then either the
                    // table or the line saying no passes are recorded.
                    if (!report.error.isEmpty()) print(QStringLiteral("[Trend] ") + report.error.trimmed());
                    print(report.passes == 0 ? QStringLiteral("[Trend] No passes recorded yet.")
                                             : TrendTable(report.trends, report.instrument, report.passes));
                });
            });
    connect(&model, &WindowModel::finished, this,
            [this](const QString& path) { print(QStringLiteral("Results folder: ") + path); });
    connect(&model, &WindowModel::commandHeld, this,
            [this](const OperatorAction& action, const QString& waitsFor) {
                // Held and refused commands go to standard error, named the way they would be
                // typed.
                printError(ConsoleCommandText(action) + QStringLiteral(": held, waits for ") + waitsFor);
            });
    connect(&model, &WindowModel::commandRefused, this,
            [this](const OperatorAction& action, const QString& reason) {
                printError(ConsoleCommandText(action) + QStringLiteral(": ") + reason);
            });
    // A descriptor of -1 means no input; the default of 0 reads standard input.
    if (fd_ >= 0) {
        // A script pipes all its commands at once and needs them kept in
        // order; a person at a terminal needs to hear at once what cannot be done.
        model_.setHoldCommands(!::isatty(fd_));
        // The notifier calls readInput from the event loop whenever the descriptor has data or
        // reaches end of file, so reading never blocks the run.
        notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, &ConsoleView::readInput);
    } else {
        // With no input at all, the model is told at once that no commands will come.
        model_.endInput();
    }
}

ConsoleView::~ConsoleView() = default;

void ConsoleView::printError(const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), err_);
    std::fputc('\n', err_);
    std::fflush(err_);
}

// Each line is flushed at once, so output sent to a pipe keeps pace with the run instead of
// waiting in the stdio buffer.
void ConsoleView::print(const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), out_);
    std::fputc('\n', out_);
    std::fflush(out_);
}

// The identity frame of the window, printed when start-up fills it in.
void ConsoleView::showIdentityOnce() {
    const WindowState& w = model_.state();
    // An empty model name means start-up has not yet filled in the frame.
    if (w.model.isEmpty()) return;
    const QString identity = QStringLiteral("Model: %1   Serial: %2   Rev: %3\nOptions: %4")
                                 .arg(w.model, w.serial, w.revision, w.options);
    // changed fires on every change of state; comparing with the last printed text prints the
    // frame again only when one of its fields differs.
    if (identity == identityShown_) return;
    identityShown_ = identity;
    for (const QString& line : identity.split(QLatin1Char('\n'))) print(line);
}

// What the pending cell, the status and the loop counter tell a person at
// the window, at the start of every test.
void ConsoleView::showProgress() {
    const RunProgress& p = model_.state().progress;
    // Nothing is printed until tests are planned and one is current.
    if (p.tests == 0 || p.testIndex < 0) return;
    QString text = QStringLiteral("[Progress] ") + TestName(p.testIndex);
    // The port and pass parts appear only when they are set. For example, port 2 of 4, test 3 of 5
    // and pass 1 of 3 give "[Progress] <name>, port 2 of 4 (test 3 of 5, pass 1 of 3)".
    if (p.port > 0) text += QStringLiteral(", port %1 of %2").arg(p.port).arg(p.ports);
    text += QStringLiteral(" (test %1 of %2").arg(p.test).arg(p.tests);
    if (p.passes > 0) text += QStringLiteral(", pass %1 of %2").arg(p.pass).arg(p.passes);
    print(text + QLatin1Char(')'));
}

// The result grid's icons, in words.
void ConsoleView::showCells() {
    // Indexed by the cell value cast to int, so these words must stay in the order of that enum's
    // values.
    static const char* const words[] = {"Not Tested", "Pending Pass", "Pass", "Fail"};
    const WindowState& w = model_.state();
    for (int i = 0; i < kTestCount; ++i) {
        print(QStringLiteral("[Result] %1: %2")
                  .arg(TestName(i), QLatin1String(words[int(w.cells.at(i))])));
    }
}

void ConsoleView::handleLine(const QString& line) {
    const ConsoleCommand command = ParseConsoleCommand(line);
    // A valid line posts its action and prints nothing.
    if (command.action) {
        model_.post(*command.action);
        return;
    }
    // A wrong argument prints only its problem. "help" prints only the list, and an unknown word
    // prints its problem and then the list.
    if (!command.problem.isEmpty()) printError(command.problem);
    if (command.help || command.unknown) print(ConsoleCommandList());
}

void ConsoleView::readInput() {
    char buffer[4096];
    // One read per notification; a single read may hold part of a line, several lines, or both.
    const ssize_t n = ::read(fd_, buffer, sizeof buffer);
    if (n > 0) {
        pending_.append(buffer, n);
        qsizetype nl;
        // Each complete line is handled in order, and whatever follows the last newline waits in
        // pending_ for the next read.
        while ((nl = pending_.indexOf('\n')) >= 0) {
            QByteArray line = pending_.left(nl);
            pending_.remove(0, nl + 1);
            // A trailing carriage return is dropped, so input with CRLF line ends parses the same
            // as input with LF.
            if (line.endsWith('\r')) line.chop(1);
            handleLine(QString::fromLocal8Bit(line));
        }
        return;
    }
    // EAGAIN and EINTR are not the end of input; the notifier fires again when data comes.
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
    // Zero bytes (end of file) or a real read error ends input. The notifier is turned off so it
    // stops firing, a last line without a newline is still handled, and then the model is told.
    notifier_->setEnabled(false);
    if (!pending_.isEmpty()) handleLine(QString::fromLocal8Bit(pending_));
    pending_.clear();
    model_.endInput();
}

}  // namespace marlix::ui
