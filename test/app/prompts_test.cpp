/*
 * Tests the prompt and wait helpers against a SessionFixture whose virtual clock and queued
 * actions stand in for the user. Actions are posted either before a wait or at a virtual time
 * through f.clock.at. The tests then check how UserMsgCont, Delay, ShowMessageBox and
 * cmdContinue_Click consume those actions, with an action held pending until a control that takes
 * it is available. PromptFixture collects every text the window model emits. RecordingFixture adds
 * test names and open result files, so that the reporting helpers' cell states, log lines, colours
 * and pacing waits can be checked.
 */
#include <gtest/gtest.h>

#include "app/prompts.h"
#include "app/run_driver.h"
#include "app/session.h"
#include "app/session_helpers.h"
#include "support/session_fixture.h"
#include "hardware_tests/result_recording.h"

using namespace marlix;
using marlix::testing::SessionFixture;

namespace {

struct PromptFixture : ::testing::Test {
    SessionFixture f;
    // Declared after `f`, so the reference binds to a session that already exists.
    Session& s = *f.session;
    QStringList prompts;
    PromptFixture() {
        // Prompts are collected in the order they are emitted, including the pause prompt that
        // replaces a wait's text.
        QObject::connect(&f.window, &WindowModel::promptShown, [this](const QString& t) { prompts << t; });
    }
};

// Compared exactly, leading newlines and spaces included.
const QString kPausePrompt = QStringLiteral("\n\n                           Click 'Continue' when ready.");

}  // namespace

TEST_F(PromptFixture, OneContinueEndsAPauseNestedInAWait) {
    // Pause is only acted on while its control is visible.
    s.window.state().pauseVisible = true;
    f.post(ActionKind::Pause);
    f.post(ActionKind::Continue);
    UserMsgCont(s, QStringLiteral("Connect Short or Open to Port 2"));
    // The pause prompt follows the wait's text, and the single Continue ends both the pause and
    // the outer wait.
    EXPECT_EQ(prompts, (QStringList{"Connect Short or Open to Port 2", kPausePrompt}));
    EXPECT_TRUE(s.ContinuePressed);
    EXPECT_TRUE(s.window.state().prompt.isEmpty());  // the outer text is not restored
    EXPECT_TRUE(s.window.state().pauseVisible);
    EXPECT_FALSE(s.window.state().continueVisible);
    EXPECT_FALSE(s.window.hasPending());
}

TEST_F(PromptFixture, AnEarlierContinueDoesNotSatisfyTheNextWait) {
    // Clicks with nothing waiting must leave nothing behind, so the later wait lasts until the
    // Continue posted at 5000 ms.
    cmdContinue_Click(s);
    cmdContinue_Click(s);
    EXPECT_TRUE(s.window.state().prompt.isEmpty());
    f.clock.at(5000, [&] { f.post(ActionKind::Continue); });
    UserMsgCont(s, QStringLiteral("Waiting"));
    EXPECT_EQ(f.clock.nowMs(), 5000);
}

TEST_F(PromptFixture, CommandsAreHeldUntilTheirControlIsAvailable) {
    f.post(ActionKind::Continue);     // nothing waits yet: held
    f.post(ActionKind::ToggleLimits); // behind it, so held too
    Delay(s, 1000);
    EXPECT_FALSE(s.settings.ShowSpecs);
    EXPECT_TRUE(s.window.hasPending());
    UserMsgCont(s, QStringLiteral("Now"));
    EXPECT_FALSE(s.settings.ShowSpecs);  // the wait ended with the Continue
    Delay(s, 1);
    // The next event pump handles the held ToggleLimits, which shows its own prompt.
    EXPECT_TRUE(s.settings.ShowSpecs);
    EXPECT_EQ(prompts.last(), QStringLiteral("\n\n                               Limits will be shown."));
}

TEST_F(PromptFixture, ExitFromInsideAWaitEndsTheProgram) {
    s.outcome.passStarts();
    f.clock.at(300, [&] { f.post(ActionKind::Exit); });
    try {
        UserMsgCont(s, QStringLiteral("Waiting"));
        FAIL() << "returned";
    } catch (const ProgramEnd& end) {
        // With a pass started, the outcome reports status 3, and the thrown ProgramEnd carries the
        // unload request.
        EXPECT_EQ(s.outcome.exitStatus(), 3);
        EXPECT_TRUE(end.unload);
    }
}

TEST_F(PromptFixture, EndOfInputEndsAWaitAndAnswersQuestionsNo) {
    // After end of input, a Yes/No box answers No, an Ok box answers Ok and a plain Delay returns,
    // but a wait for Continue throws.
    f.endInput();
    EXPECT_EQ(ShowMessageBox(s, {"Q", "Sure?", BoxIcon::Exclamation, BoxButtons::YesNo}), BoxAnswer::No);
    EXPECT_EQ(ShowMessageBox(s, {"I", "Note", BoxIcon::Exclamation, BoxButtons::Ok}), BoxAnswer::Ok);
    Delay(s, 500);  // a plain wait inside a run goes on
    EXPECT_THROW(UserMsgCont(s, QStringLiteral("Waiting")), ProgramEnd);
}

TEST_F(PromptFixture, AnswersAreHeldUntilTheirBoxShows) {
    f.post(ActionKind::Ok);
    // The Ok box takes only the Ok; the Yes stays queued until a Yes/No box shows.
    f.post(ActionKind::Yes);
    Delay(s, 100);
    EXPECT_TRUE(s.window.hasPending());
    EXPECT_EQ(ShowMessageBox(s, {"I", "Note", BoxIcon::Exclamation, BoxButtons::Ok}), BoxAnswer::Ok);
    EXPECT_TRUE(s.window.hasPending());  // the Yes waits for a question
    EXPECT_EQ(ShowMessageBox(s, {"Q", "Sure?", BoxIcon::Exclamation, BoxButtons::YesNo}), BoxAnswer::Yes);
    EXPECT_FALSE(s.window.hasPending());
}

TEST_F(PromptFixture, DelayZeroHandlesNoEvent) {
    f.post(ActionKind::ToggleWide);
    // Zero and negative lengths return without pumping events, so the toggle stays queued until
    // the 1500 ms wait.
    Delay(s, 0);
    Delay(s, -5);
    EXPECT_FALSE(s.settings.WideLimits);
    EXPECT_EQ(f.clock.eventPumps(), 0);
    Delay(s, 1500);
    EXPECT_TRUE(s.settings.WideLimits);
    // The toggle's own half-second wait ran inside this one and counts towards it.
    EXPECT_EQ(f.clock.nowMs(), 1500);
}

// A pause inside the 1.5 s failure wait: once Continue ends it, only what is
// left of the 1.5 s remains; a pause longer than the wait leaves nothing.
TEST_F(PromptFixture, APauseInsideAWaitCountsTowardsIt) {
    // With Continue at 600 ms, the wait still ends at 1500 ms; with Continue at 4000 ms, it ends
    // at 4000 ms, leaving nothing of the wait.
    for (const qint64 continueAt : {600, 4000}) {
        SCOPED_TRACE(continueAt);
        const qint64 start = f.clock.nowMs();
        s.window.state().pauseVisible = true;
        f.clock.at(start + 100, [&] { f.post(ActionKind::Pause); });
        f.clock.at(start + continueAt, [&] { f.post(ActionKind::Continue); });
        Delay(s, 1500);
        EXPECT_EQ(f.clock.nowMs() - start, std::max<qint64>(continueAt, 1500));
    }
}

struct RecordingFixture : PromptFixture {
    RecordingFixture() {
        // CurrentTest indexes these names; index 4 is the name the banner test expects.
        s.TestName = {"System", "Phase Lock", "Receiver Cal", "Receivers",
                      "Src Attenuator (Ref=15dB)", "Noise Floor", "Trace Noise", "Swp Stability"};
        s.ResultsPath = f.dir.path() + "/";
        s.ResultsLog.open(s.ResultsPath + "MarlixLog.txt");
        s.ResultsCsv.open(s.ResultsPath + "MarlixLog.csv");
    }
    CellState cell(int i) { return s.window.state().cells[i]; }
};

TEST_F(RecordingFixture, CellStatesFollowTheirTransitions) {
    s.CurrentTest = 4;
    // MarkPass on an untouched cell gives Pass, a reported pass gives PendingPass, and a failure
    // sticks: later passes and MarkPass leave Fail.
    MarkPass(s);
    EXPECT_EQ(cell(4), CellState::Pass);
    ReportPass(s, "a", {});
    EXPECT_EQ(cell(4), CellState::PendingPass);
    ReportFailure(s, "b", {});
    EXPECT_EQ(cell(4), CellState::Fail);
    ReportPass(s, "c", {});
    MarkPass(s);
    EXPECT_EQ(cell(4), CellState::Fail);
    EXPECT_TRUE(s.AnyFail);
    for (int i : {0, 1, 2, 3, 5, 6, 7}) EXPECT_EQ(cell(i), CellState::NotTested);
}

TEST_F(RecordingFixture, LinesBannerAndPacing) {
    s.CurrentTest = 4;
    LogTestBanner(s, 4);
    ReportPass(s, "pass line", {});
    ReportFailure(s, "", {});
    MarkPass(s);
    s.ResultsLog.close();
    // The banner is preceded by an empty line and 46 dashes, pass lines are indented, and an empty
    // failure text still writes the "===>>> " prefix.
    EXPECT_EQ(f.fileLines("MarlixLog.txt"),
              (QStringList{"", QString(46, '-'), "Beginning of Src Attenuator (Ref=15dB) test.",
                           "       pass line", "===>>> "}));
    // The three pacing waits of the pass line, the failure and the closed cell add up to 2100 ms
    // of virtual time.
    EXPECT_EQ(f.clock.totalWaitedMs(), 200 + 1500 + 400);
    EXPECT_EQ(prompts, (QStringList{"pass line", "===>>> "}));
}

TEST_F(RecordingFixture, FailureColoursThePromptAndPausesWhenTicked) {
    s.CurrentTest = 0;
    s.window.state().pauseOnFailure = true;
    s.window.state().pauseVisible = true;
    QList<Rgb> colours;
    // Records the prompt colour at each emission, so both the failure text and the pause prompt
    // can be checked.
    QObject::connect(&f.window, &WindowModel::promptShown,
                     [&](const QString&) { colours << s.window.state().promptColour; });
    // The pause on failure lasts until this Continue, after which the colour returns to neutral.
    f.clock.at(10000, [&] { f.post(ActionKind::Continue); });
    ReportFailure(s, "Out of tolerance", {});
    EXPECT_EQ(prompts, (QStringList{"===>>> Out of tolerance", kPausePrompt}));
    EXPECT_EQ(colours, (QList<Rgb>{colours::PromptFailure, colours::PromptFailure}));
    EXPECT_EQ(s.window.state().promptColour, colours::PromptNeutral);
    EXPECT_EQ(f.clock.nowMs(), 10000);
    EXPECT_TRUE(s.window.state().pauseVisible);
}
