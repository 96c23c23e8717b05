#pragma once

// What the main window shows and what the operator did to it. The core owns
// this model and changes it; a view (the widgets or the console) renders it
// and posts the operator's actions back. The run never touches a widget.

#include <QList>
#include <QObject>
#include <QString>
#include <array>
#include <optional>
#include <utility>

namespace marlix {

enum class CellState { NotTested, PendingPass, Pass, Fail };

struct Rgb {
    int r = 0, g = 0, b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

namespace colours {
inline constexpr Rgb PromptNeutral{224, 224, 224};
inline constexpr Rgb PromptFailure{255, 160, 160};     // while a failure is reported
inline constexpr Rgb PromptFailedPass{255, 128, 128};  // after a failed pass
inline constexpr Rgb StatusRunning{255, 255, 128};
inline constexpr Rgb StatusFailed{255, 32, 32};
inline constexpr Rgb LoopsNormal{144, 208, 240};
inline constexpr Rgb LoopsFailed{255, 0, 0};
}  // namespace colours

enum class BoxIcon { Exclamation, Critical };
enum class BoxButtons { Ok, YesNo };
enum class BoxAnswer { None, Ok, Yes, No };

struct MessageBox {
    QString title;
    QString text;
    BoxIcon icon = BoxIcon::Exclamation;
    BoxButtons buttons = BoxButtons::Ok;
    // Seconds until the box gives its safe answer by itself (OK, or No to a
    // question); -1 while it waits for a person however long that takes.
    int secondsLeft = -1;
};

enum class Focus { None, Begin, Continue, View, Exit };

// One operator action, as a click or a console command.
enum class ActionKind {
    Begin, Continue, Pause, Exit, ViewResults,
    Yes, No, Ok,
    AllPorts,           // on: "Shorts/Opens are attached to ALL ports"
    PauseOnFailure, UniqueName, ShowLimits,
    Looping, Loops, Interval, InitDelay, SweepWhileWaiting,
    ToggleLimits, ToggleWide,
    Info, About, Help, Advanced, Trend,
    Default,            // Enter: the button that has the focus, or the box's default answer
};

struct OperatorAction {
    ActionKind kind;
    bool on = false;   // check boxes and options
    QString text;      // text boxes
    int index = 0;     // Info: the test index
};

// How far a pass is, which the window shows by its status, the pending cell
// and the loop counter. tests is 0 while no pass runs; port is 0 before the
// port tests, passes 0 outside loop mode.
struct RunProgress {
    int test = 0, tests = 0;
    int port = 0, ports = 0;
    int pass = 0, passes = 0;
    int testIndex = -1;  // the test running (TestTable index), -1 between tests
};

struct WindowState {
    QString caption = QStringLiteral("Operator's Check");
    int outerHeightTwips = 6150;
    bool keptOnTop = false;

    QString model, serial, revision, options;  // identity labels
    QString analyzer;  // which analyzer the program talks to (AnalyzerInUse)

    QString prompt;
    Rgb promptColour = colours::PromptNeutral;
    // The program waits for a person after this prompt, so a control it
    // names is worth pointing to; false where the run goes on or ends by itself.
    bool promptAwaitsOperator = true;
    // A measurement's heading, shown while it measures, which the line with
    // its value replaces.
    bool promptAwaitsValue = false;
    QString status;
    bool statusVisible = false;
    Rgb statusColour = colours::StatusRunning;

    bool beginVisible = true;
    bool beginEnabled = false;
    bool viewVisible = false;
    bool continueVisible = false;
    bool pauseVisible = false;
    Focus focus = Focus::None;

    std::array<CellState, 8> cells{};
    std::array<bool, 8> resultLabelEnabled{true, true, true, true, true, true, true, false};

    bool allPortsAtOnce = false;  // optPrompt(0) selected
    bool pauseOnFailure = false;
    bool uniqueName = false;
    bool uniqueNameEnabled = true;
    bool showLimits = false;

    bool looping = false;
    QString loops = QStringLiteral("10");
    QString interval = QStringLiteral("15");
    QString initDelay = QStringLiteral("15");
    bool loopsEnabled = false, intervalEnabled = false, initDelayEnabled = false;
    bool sweepWhileWaiting = true;
    bool sweepEnabled = false;
    bool loopCounterVisible = false;
    QString loopCounter = QStringLiteral("1");
    Rgb loopCounterColour = colours::LoopsNormal;

    bool quickPass = false;  // "/QUICK": the console says so at start-up

    std::optional<MessageBox> box;  // the modal box being shown
    RunProgress progress;
};

class WindowModel : public QObject {
    Q_OBJECT
public:
    WindowState& state() { return state_; }
    const WindowState& state() const { return state_; }

    // The core calls these after changing state().
    void notifyChanged() { emit changed(); }
    void showPrompt(const QString& text);
    void setStatus(const QString& text);
    // A test of the pass starts.
    void setProgress(const RunProgress& progress);

    // Views post what the operator did; the core takes it in order.
    void post(const OperatorAction& action);
    void endInput();
    bool inputEnded() const { return inputEnded_; }
    bool hasPending() const { return !inbox_.isEmpty(); }
    // Counts every post and the end of input, so a wait can tell news from
    // commands it already found held.
    quint64 inputCount() const { return inputCount_; }

    // Set by a view that shows the error ending the program as a box for
    // the operator to close (the window); the core then waits for that box
    // as for any other. Without it the error is only reported (the console).
    void setErrorsInBoxes(bool on) { errorsInBoxes_ = on; }
    bool errorsInBoxes() const { return errorsInBoxes_; }
    const OperatorAction& peek() const { return inbox_.front(); }
    OperatorAction take() {
        frontNoted_ = false;
        return inbox_.takeFirst();
    }
    // Holding keeps a script's commands in order; a person at a terminal who
    // types one at the wrong moment is told so at once instead.
    void setHoldCommands(bool hold) { holdCommands_ = hold; }
    bool holdsCommands() const { return holdCommands_; }
    // True only the first time the command in front is found waiting.
    bool noteHeld() { return !std::exchange(frontNoted_, true); }

signals:
    void changed();
    void promptShown(const QString& text);
    void statusShown(const QString& text);
    void testStarted();  // state().progress names the test
    // At start-up, before connecting: which analyzer the program talks to.
    void analyzerShown(const QString& text);
    void verdictShown();  // the cells hold the pass's results
    void messageBoxShown(const marlix::MessageBox& box);
    void infoRequested(int test);
    void aboutRequested();
    void helpRequested(const QString& helpFile);
    void viewResultsRequested(const QString& logPath);
    // An error ends the program and no box of the run has shown it yet.
    void errorShown(const QString& description);
    // Any error that ends the program, shown or not.
    void errorEnded(const QString& description);
    // The measurement history cannot be written; the check goes on.
    void historyProblem(const QString& text);
    // The trends of this instrument's recorded passes, from its history file.
    void trendRequested(const QString& historyFile, const QString& serial);
    void finished(const QString& resultsPath);
    void inputPosted();
    void commandHeld(const marlix::OperatorAction& action, const QString& waitsFor);
    void commandRefused(const marlix::OperatorAction& action, const QString& reason);

private:
    WindowState state_;
    QList<OperatorAction> inbox_;
    bool inputEnded_ = false;
    bool errorsInBoxes_ = false;
    bool holdCommands_ = true;
    bool frontNoted_ = false;
    quint64 inputCount_ = 0;
};

}  // namespace marlix
