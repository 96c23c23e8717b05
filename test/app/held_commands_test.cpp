// Commands that arrive before their control is available: held in order for
// a script, refused at once for a person, refused always when another
// setting disables the control.

#include <gtest/gtest.h>

#include "app/program.h"
#include "app/session.h"
#include "support/session_fixture.h"

using namespace marlix;
using marlix::testing::SessionFixture;

TEST(HeldCommands, AnEmptyLineBeforeStartUpPressesBeginOnceItHasTheFocus) {
    SessionFixture f;
    f.post(ActionKind::Default);
    f.post(ActionKind::Continue);  // port 2
    f.endInput();
    EXPECT_EQ(RunProgram(*f.session, {}), 0);
    EXPECT_NE(f.session->outcome.stage(), RunStage::NothingRun);
    EXPECT_EQ(f.window.state().status, QStringLiteral("Marlix Passed"));
}

namespace {

// Records what the model says about commands it could not carry out.
struct Notices {
    explicit Notices(WindowModel& window) {
        QObject::connect(&window, &WindowModel::commandHeld,
                         [this](const OperatorAction& a, const QString& waitsFor) {
                             held << QStringLiteral("%1: %2").arg(int(a.kind)).arg(waitsFor);
                         });
        QObject::connect(&window, &WindowModel::commandRefused,
                         [this](const OperatorAction& a, const QString& reason) {
                             refused << QStringLiteral("%1: %2").arg(int(a.kind)).arg(reason);
                         });
    }
    QStringList held, refused;
};

QString notice(ActionKind kind, const char* text) { return QStringLiteral("%1: %2").arg(int(kind)).arg(QLatin1String(text)); }

}  // namespace

TEST(HeldCommands, AControlAnotherSettingDisablesIsRefusedAndTheNextCommandRead) {
    struct Row {
        ActionKind kind;
        bool on;
        const char* text;
        const char* reason;
        int index = 0;
    } rows[] = {
        {ActionKind::Loops, false, "2", "# of Loops is disabled while looping is off (looping on first)"},
        {ActionKind::Interval, false, "1", "Interval (Min) is disabled while looping is off (looping on first)"},
        {ActionKind::InitDelay, false, "0", "Init Delay (sec) is disabled while looping is off (looping on first)"},
        {ActionKind::SweepWhileWaiting, false, "", "Sweep while Waiting is disabled while looping is off (looping on first)"},
        {ActionKind::UniqueName, true, "", "Use unique log name is disabled once a pass has begun"},
        // Greyed on analyzers without the fast-sweep options.
        {ActionKind::Info, false, "", "Swp Stability is greyed out on this analyzer, so it has no description", 7},
    };
    for (const bool holding : {true, false}) {
        for (const Row& r : rows) {
            SCOPED_TRACE(r.reason);
            SessionFixture f;
            Session& s = *f.session;
            WindowState& w = f.window.state();
            const WindowState before = w;
            w.uniqueNameEnabled = false;  // as after the first Begin
            f.window.setHoldCommands(holding);
            Notices notices(f.window);
            QStringList described;
            QObject::connect(&f.window, &WindowModel::infoRequested,
                             [&](int test) { described << QString::number(test); });
            f.post(r.kind, r.on, QLatin1String(r.text), r.index);
            f.post(ActionKind::ShowLimits, true);
            s.waitFor(10);
            EXPECT_EQ(notices.refused, QStringList{notice(r.kind, r.reason)});
            EXPECT_TRUE(notices.held.isEmpty());
            EXPECT_TRUE(w.showLimits);  // the command behind it was not held up
            EXPECT_FALSE(f.window.hasPending());
            EXPECT_EQ(w.loops, before.loops);
            EXPECT_EQ(w.interval, before.interval);
            EXPECT_EQ(w.initDelay, before.initDelay);
            EXPECT_EQ(w.sweepWhileWaiting, before.sweepWhileWaiting);
            EXPECT_FALSE(w.uniqueName);
            EXPECT_TRUE(described.isEmpty());
        }
    }
}

TEST(HeldCommands, LoopsTypedBeforeLoopingOnAreRefusedNotRunAsTenPasses) {
    SessionFixture f;
    Notices notices(f.window);
    f.post(ActionKind::Loops, false, QStringLiteral("2"));
    f.post(ActionKind::Looping, true);
    f.post(ActionKind::Loops, false, QStringLiteral("2"));
    f.post(ActionKind::InitDelay, false, QStringLiteral("0"));
    f.post(ActionKind::Interval, false, QStringLiteral("0"));
    f.post(ActionKind::Begin);
    f.endInput();
    RunProgram(*f.session, {});
    EXPECT_EQ(notices.refused.size(), 1);
    EXPECT_EQ(f.session->settings.LoopCount, 2);
    EXPECT_EQ(f.session->LoopNumber, 2);
}

TEST(HeldCommands, AScriptsCommandIsHeldInOrderAndSaysOnceWhatItWaitsFor) {
    SessionFixture f;
    Session& s = *f.session;
    Notices notices(f.window);
    f.post(ActionKind::Continue);
    f.post(ActionKind::ShowLimits, true);
    s.waitFor(100);
    s.waitFor(100);
    EXPECT_EQ(notices.held, QStringList{notice(ActionKind::Continue, "Continue")});
    EXPECT_FALSE(f.window.state().showLimits);  // behind the held Continue
    s.ContinuePressed = false;
    f.window.state().continueVisible = true;
    s.waitFor(-1, [&] { return s.ContinuePressed; });
    f.window.state().continueVisible = false;
    s.waitFor(1);
    EXPECT_TRUE(f.window.state().showLimits);
    EXPECT_TRUE(notices.refused.isEmpty());
}

TEST(HeldCommands, AtATerminalACommandThatCannotBeCarriedOutNowIsRefusedAtOnce) {
    struct Row {
        ActionKind kind;
        const char* reason;
    } rows[] = {
        {ActionKind::Continue, "nothing waits for Continue"},
        {ActionKind::Pause, "Pause is shown only while a pass runs"},
        {ActionKind::Yes, "no question is shown"},
        {ActionKind::Ok, "no message box is shown"},
        {ActionKind::ViewResults, "there are no results to view yet"},
        {ActionKind::Begin, "Begin is not available yet"},
        {ActionKind::Default, "no button has the focus"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.reason);
        SessionFixture f;
        f.window.setHoldCommands(false);
        Notices notices(f.window);
        f.post(r.kind);
        f.post(ActionKind::Exit);  // read next, not stuck behind the refused one
        EXPECT_THROW(f.session->waitFor(-1), ProgramEnd);
        EXPECT_EQ(notices.refused, QStringList{notice(r.kind, r.reason)});
        EXPECT_TRUE(notices.held.isEmpty());
    }
}
