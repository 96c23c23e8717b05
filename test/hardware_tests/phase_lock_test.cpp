/*
 * Runs RunPhaseLockTest against the simulated analyzer, with profiles built as JSON: replies to
 * diag:hwerr?, the source power, and faults raised on a chosen call of an analyzer operation. The
 * cases cover how the second hardware-error word is judged and which sweep setup the test
 * journals. A sweep error naming "Phase lock" asks whether to go on and ends the run with status 3
 * on No. Other errors show a critical box and end with status 2, recording nothing. Errors during
 * setup escape as AnalyzerError.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "app/session.h"
#include "instrument/errors.h"
#include "support/session_fixture.h"
#include "hardware_tests/log_sections.h"
#include "hardware_tests/result_recording.h"

namespace marlix::testing {
namespace {

// The pass line at the default -5 dBm; a non-negative power takes a blank in the sign's place, as
// the word cases show.
const QString kPassLine = QStringLiteral(
    "       Testing Source 0; Phase lock passed at a power level of -5 dBm.");

// Serializes the keys into the profile text SessionFixture reads.
QByteArray Profile(const QJsonObject& keys) { return QJsonDocument(keys).toJson(); }

// A sweep of the test that raises an analyzer error. Start-up sweeps once,
// so the test's first sweep is call 2 and its second call 3.
QJsonObject SweepFault(int call, const QString& description) {
    // One fault entry: the call-th TriggerSingleSweep raises an analyzer error carrying
    // description.
    return {{"faults", QJsonArray{QJsonObject{{"operation", "Channel.TriggerSingleSweep"},
                                              {"call", call},
                                              {"description", description}}}}};
}

// hwerr holds the successive replies to diag:hwerr?, one per read; line is the single log line
// expected.
struct WordCase {
    const char* name;
    QJsonArray hwerr;
    double sourcePower;
    QString line;
};
void PrintTo(const WordCase& c, std::ostream* os) { *os << c.name; }

class PhaseLockWordTest : public ::testing::TestWithParam<WordCase> {};

TEST_P(PhaseLockWordTest, JudgesBitsZeroAndOneOfTheSecondWord) {
    const WordCase& c = GetParam();
    SessionFixture f(Profile({{"hwerr", c.hwerr}, {"sourcePower", c.sourcePower}}));
    f.startUp();
    f.openFiles();
    RunPhaseLockTest(*f.session);
    f.closeFiles();

    EXPECT_EQ(LogBody(f.logLines()), Banner("Phase Lock") + QStringList{c.line});
    // Failure is read from the "===>>> " arrow that failed lines carry; cell 1 and AnyFail must
    // agree with it.
    const bool failed = c.line.startsWith("===>>> ");
    EXPECT_EQ(f.window.state().cells[1], failed ? CellState::Fail : CellState::Pass);
    EXPECT_EQ(f.session->AnyFail, failed);
    // The word is read twice, once after each sweep.
    EXPECT_EQ(f.journalWith("Parser.Execute(\"diag:hwerr?\")").size(), 2);
    // The test writes no CSV measurements.
    EXPECT_EQ(CsvBody(f.csvLines()), QStringList());
}

// Only bits 0 and 1 of the second word count: 1 is source lock lost, 2 is LO lock lost, 3 is both,
// and 4 or the sign bit alone passes. -2147483645 is the sign bit plus 3, since -2147483648 + 3 =
// -2147483645. The sign bit is written as -2147483647 - 1 because 2147483648 is no int literal. A
// reply with text after a number is judged by that number, 2 in "+2,LO unlocked".
INSTANTIATE_TEST_SUITE_P(
    ErrorWords, PhaseLockWordTest,
    ::testing::Values(
        WordCase{"Clean", {0, 0}, -5, kPassLine},
        WordCase{"SourceLost", {0, 1}, -5,
                 "===>>> Testing Source 0; Source Phase Lock lost during sweep."},
        WordCase{"LoLost", {0, 2}, -5, "===>>> Testing Source 0; LO Phase Lock lost during sweep."},
        WordCase{"BothLost", {0, 3}, -5,
                 "===>>> Testing Source 0; Source Phase Lock lost during sweep. LO Phase Lock "
                 "lost during sweep."},
        WordCase{"OtherBitsOnly", {0, 4}, -5, kPassLine},
        WordCase{"SignBitOnly", {0, -2147483647 - 1}, -5, kPassLine},
        WordCase{"SignBitAndBothLocks", {0, -2147483645}, -5,
                 "===>>> Testing Source 0; Source Phase Lock lost during sweep. LO Phase Lock "
                 "lost during sweep."},
        WordCase{"FirstWordIgnored", {3, 0}, -5, kPassLine},
        WordCase{"ReplyWithText", {0, "+2,LO unlocked\n"}, -5,
                 "===>>> Testing Source 0; LO Phase Lock lost during sweep."},
        WordCase{"ZeroPowerInSignedBlankForm", {0, 0}, 0,
                 "       Testing Source 0; Phase lock passed at a power level of  0 dBm."},
        WordCase{"FractionalPower", {0, 0}, 2.5,
                 "       Testing Source 0; Phase lock passed at a power level of  2.5 dBm."},
        // The power is a single-precision value: seven digits at most.
        WordCase{"PowerInSinglePrecision", {0, 0}, -10.123456789,
                 "       Testing Source 0; Phase lock passed at a power level of -10.12346 dBm."}),
    [](const auto& info) { return std::string(info.param.name); });

// The setup is read from the journal after the last App.Preset(), with App.GetActive queries
// dropped: 1.25 to 2.5 GHz, 1000 Hz IF bandwidth and 1601 points. Then comes a sweep and a word
// read, and a second sweep followed by the port 1 power and the second word.
TEST(PhaseLockTest, SetsUpTwoSweepsOfSixteenHundredOnePoints) {
    SessionFixture f;
    f.startUp();
    f.openFiles();
    // Made after start-up and opening the files, so it holds only the test's own prompts, the
    // result shown without its seven-blank log prefix.
    PromptRecorder shown(f.window);
    RunPhaseLockTest(*f.session);
    f.closeFiles();
    EXPECT_EQ(shown.prompts,
              (QStringList{"Checking for proper phase lock",
                           "Testing Source 0; Phase lock passed at a power level of -5 dBm."}));
    const QStringList journal = f.analyzer->journal();
    QStringList tail = journal.mid(journal.lastIndexOf("App.Preset()") + 1);
    tail.erase(std::remove_if(tail.begin(), tail.end(),
                              [](const QString& l) { return l.startsWith("App.GetActive"); }),
               tail.end());
    ASSERT_GE(tail.size(), 9);
    EXPECT_EQ(tail.mid(0, 9),
              (QStringList{"Channel.SetStartFrequency(1250000000)",
                           "Channel.SetStopFrequency(2500000000)", "Channel.SetIfBandwidth(1000)",
                           "Channel.SetNumberOfPoints(1601)", "Channel.TriggerSingleSweep(true)",
                           "Parser.Execute(\"diag:hwerr?\") -> \"0\"",
                           "Channel.TriggerSingleSweep(true)", "Channel.GetPortPower(1) -> -5",
                           "Parser.Execute(\"diag:hwerr?\") -> \"0\""}));
}

// failingSweep 2 is the test's first sweep and 3 its second, since start-up uses call 1.
struct LostLockCase {
    const char* name;
    int failingSweep;  // call number of TriggerSingleSweep
    QString description;
    ActionKind answer;
};
void PrintTo(const LostLockCase& c, std::ostream* os) { *os << c.name; }

class PhaseLockLostTest : public ::testing::TestWithParam<LostLockCase> {};

TEST_P(PhaseLockLostTest, ReportsTheLossAndAsksWhetherToGoOn) {
    const LostLockCase& c = GetParam();
    SessionFixture f(Profile(SweepFault(c.failingSweep, c.description)));
    f.startUp();
    // The call numbers in the cases rely on this single start-up sweep.
    ASSERT_EQ(f.journalWith("Channel.TriggerSingleSweep").size(), 1) << "start-up sweeps once";
    f.openFiles();
    BoxRecorder recorder(f.window);
    // The answer is posted before the run, for the Yes/No box the loss raises.
    f.post(c.answer);
    f.session->outcome.passStarts();

    bool ended = false;
    try {
        RunPhaseLockTest(*f.session);
    } catch (const ProgramEnd&) {
        ended = true;
        // Cut short by the operator, not by an error.
        EXPECT_EQ(f.session->outcome.stage(), RunStage::Stopped);
        EXPECT_EQ(f.session->outcome.exitStatus(), 3);
    }
    // Only No ends the program; Yes lets the test return.
    EXPECT_EQ(ended, c.answer == ActionKind::No);
    f.closeFiles();

    // Whichever sweep fails, the log gets the loss line only, with no judgment of the word.
    EXPECT_EQ(LogBody(f.logLines()),
              Banner("Phase Lock") + QStringList{"===>>> Phase lock lost during full sweep!"});
    EXPECT_EQ(f.window.state().cells[1], CellState::Fail);
    EXPECT_TRUE(f.session->AnyFail);
    ASSERT_EQ(recorder.boxes.size(), 1);
    const MessageBox& box = recorder.boxes[0];
    EXPECT_EQ(box.title, "Phase Lock Lost!");
    EXPECT_EQ(box.text,
              "Phase lock lost during full sweep!\n\nThis Marlix routine may refuse to run on "
              "subsequent tests until this is fixed.\nDo you want to continue?");
    EXPECT_EQ(box.icon, BoxIcon::Exclamation);
    EXPECT_EQ(box.buttons, BoxButtons::YesNo);
    // The sweeps end the guarded steps at once: no word read after the failure.
    const int wordsRead = f.journalWith("diag:hwerr?").size();
    // A fault on call 2 stops before any word is read; on call 3 the first word has already been
    // read.
    EXPECT_EQ(wordsRead, c.failingSweep == 2 ? 0 : 1);
}

// "WordsInsideTheText" still counts as a lost lock because its text contains "Phase lock"; the
// lower-case form in the suite below does not.
INSTANTIATE_TEST_SUITE_P(
    Answers, PhaseLockLostTest,
    ::testing::Values(
        LostLockCase{"FirstSweepYes", 2, "Phase lock lost on source", ActionKind::Yes},
        LostLockCase{"FirstSweepNo", 2, "Phase lock lost on source", ActionKind::No},
        LostLockCase{"SecondSweepYes", 3, "Phase lock lost on source", ActionKind::Yes},
        LostLockCase{"SecondSweepNo", 3, "Phase lock lost on source", ActionKind::No},
        LostLockCase{"WordsInsideTheText", 3, "Error 512: LO Phase lock (YIG)", ActionKind::Yes}),
    [](const auto& info) { return std::string(info.param.name); });

// profile is the whole profile object; description is the error text expected in the box and in
// the outcome.
struct UnexpectedCase {
    const char* name;
    QJsonObject profile;
    QString description;
};
void PrintTo(const UnexpectedCase& c, std::ostream* os) { *os << c.name; }

class PhaseLockUnexpectedTest : public ::testing::TestWithParam<UnexpectedCase> {};

TEST_P(PhaseLockUnexpectedTest, ShowsTheErrorAndEndsWithStatusTwo) {
    const UnexpectedCase& c = GetParam();
    SessionFixture f(Profile(c.profile));
    f.startUp();
    f.openFiles();
    BoxRecorder recorder(f.window);
    f.post(ActionKind::Ok);

    // The status is taken inside the catch and the exception rethrown, so EXPECT_THROW still sees
    // ProgramEnd and the status can be checked afterwards.
    std::optional<int> status;
    EXPECT_THROW(
        {
            try {
                RunPhaseLockTest(*f.session);
            } catch (const ProgramEnd&) {
                status = f.session->outcome.exitStatus();
                throw;
            }
        },
        ProgramEnd);
    // 2 marks an error end, against 3 for the operator's No.
    EXPECT_EQ(status, 2);
    EXPECT_EQ(f.session->outcome.errorDescription(), c.description);
    f.closeFiles();

    ASSERT_EQ(recorder.boxes.size(), 1);
    const MessageBox& box = recorder.boxes[0];
    EXPECT_EQ(box.title, "Unexpected Error");
    EXPECT_EQ(box.text, "Phase Lock test failed for: \n" + c.description + "\nThis routine will end.");
    EXPECT_EQ(box.icon, BoxIcon::Critical);
    EXPECT_EQ(box.buttons, BoxButtons::Ok);
    // Nothing is recorded: only the banner, the cell untouched.
    EXPECT_EQ(LogBody(f.logLines()), Banner("Phase Lock"));
    EXPECT_EQ(f.window.state().cells[1], CellState::NotTested);
    EXPECT_FALSE(f.session->AnyFail);
}

// The errors are: a sweep error whose "phase lock" is lower case, a sweep error of another kind,
// and word replies that are not a number or are empty. Then 4294967296 (2 to the 32nd), which no
// 32-bit integer holds, and the test's own port power read failing.
INSTANTIATE_TEST_SUITE_P(
    Errors, PhaseLockUnexpectedTest,
    ::testing::Values(
        UnexpectedCase{"LowerCasePhaseLock", SweepFault(3, "phase lock lost on source"),
                       "phase lock lost on source"},
        UnexpectedCase{"OtherSweepError", SweepFault(2, "Sweep aborted"), "Sweep aborted"},
        UnexpectedCase{"WordNotANumber",
                       {{"hwerr", QJsonArray{0, "junk"}}},
                       "The reply \"junk\" to diag:hwerr? is not a number."},
        UnexpectedCase{"EmptyWord",
                       {{"hwerr", QJsonArray{0, ""}}},
                       "The reply \"\" to diag:hwerr? is not a number."},
        UnexpectedCase{"WordBeyondThirtyTwoBits",
                       {{"hwerr", QJsonArray{0, "4294967296"}}},
                       "Overflow: the reply \"4294967296\" to diag:hwerr? does not fit a 32-bit "
                       "integer."},
        // Start-up reads the port power once; the test's own read is call 2.
        UnexpectedCase{"PowerReadingFails",
                       {{"faults", QJsonArray{QJsonObject{{"operation", "Channel.GetPortPower"},
                                                          {"call", 2},
                                                          {"repeat", true},
                                                          {"description", "Port power unknown"}}}}},
                       "Port power unknown"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PhaseLockTest, ErrorsBeforeTheSweepsAreNotCaught) {
    // Even with the lock words in it, an error while setting up is no sweep
    // error: it ends the run as any analyzer error does.
    SessionFixture f(Profile({{"faults", QJsonArray{QJsonObject{
                                             {"operation", "Channel.SetNumberOfPoints"},
                                             {"call", 1},
                                             {"repeat", true},
                                             {"description", "Phase lock lost on source"}}}}}));
    f.startUp();
    f.openFiles();
    BoxRecorder recorder(f.window);
    // The AnalyzerError escapes RunPhaseLockTest itself, with no box shown and no failure
    // recorded.
    EXPECT_THROW(RunPhaseLockTest(*f.session), AnalyzerError);
    EXPECT_TRUE(recorder.boxes.isEmpty());
    EXPECT_FALSE(f.session->AnyFail);
}

}  // namespace
}  // namespace marlix::testing
