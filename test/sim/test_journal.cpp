// The journal: argument and result forms, failed operations, the file.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <stdexcept>

#include "sim/journal.h"
#include "sim_fixture.h"

namespace marlix::sim {
namespace {

using testing::ExactProfile;
using testing::Sim;

// One row of the table: a double and the exact text JournalNumber must give for it.
struct NumberForm {
    double value;
    const char* text;
};

// Names the case by its expected text in test listings and failures.
void PrintTo(const NumberForm& c, std::ostream* os) { *os << c.value << " as " << c.text; }

class JournalNumberTest : public ::testing::TestWithParam<NumberForm> {};

TEST_P(JournalNumberTest, Form) { EXPECT_EQ(JournalNumber(GetParam().value), GetParam().text); }

// Whole numbers up to 999999999999999 are written out in full, while 1e15 and above take an
// exponent. Negative zero is written "0", 5e-6 gets a two-digit exponent, and 0.1 + 0.2 keeps the
// digits that tell it apart from 0.3.
INSTANTIATE_TEST_SUITE_P(
    Table, JournalNumberTest,
    ::testing::Values(NumberForm{1250000000.0, "1250000000"}, NumberForm{20e9, "20000000000"},
                      NumberForm{26.5e9, "26500000000"}, NumberForm{-5.0, "-5"},
                      NumberForm{0.0, "0"}, NumberForm{-0.0, "0"}, NumberForm{5e-6, "5e-06"},
                      NumberForm{-5.42, "-5.42"}, NumberForm{2.5, "2.5"},
                      NumberForm{0.1 + 0.2, "0.30000000000000004"},
                      NumberForm{999999999999999.0, "999999999999999"}, NumberForm{1e15, "1e+15"},
                      NumberForm{-2.5e20, "-2.5e+20"}));

// A quote and a backslash each get a backslash before them, and a line feed becomes \n, so that a
// string never splits a journal line. An empty string becomes two quotes.
TEST(Journal, Strings) {
    EXPECT_EQ(JournalString("R1"), "\"R1\"");
    EXPECT_EQ(JournalString(R"(a"b\c)"), R"("a\"b\\c")");
    EXPECT_EQ(JournalString("path\n"), R"("path\n")");
    EXPECT_EQ(JournalString(""), "\"\"");
}

// Setters journal their arguments only, getters add "-> value", object getters add "-> " and the
// object's kind, and failures add " !! " and the description. GetScpiParser comes first because
// the Sim constructor calls it.
TEST(Journal, OperationLines) {
    Sim sim(R"({"faults": [{"operation": "Channel.TriggerSingleSweep", "call": 1,
                            "description": "Phase lock lost on source"}]})");
    sim.app->SetApplicationSwitch(true);
    sim.preset();
    sim.channel->SetStartFrequency(1250000000);
    sim.channel->SetStopFrequency(20e9);
    sim.channel->SetPortPower(1, -5.42);
    sim.channel->SetDwellTime(5e-6);
    sim.measurement->SetParameter(QStringLiteral("R1"), 1);
    sim.channel->GetPortPower(1);
    // A parser reply is journaled as a quoted string, even when it is empty.
    sim.parser->Execute(QStringLiteral("DIAG:POKE:LONG  66596,8912896"));
    sim.parser->Execute(QStringLiteral("system:error?"));
    sim.app->CreateMeasurement(1, QStringLiteral("B"), 2, 2);
    sim.app->GetPowerLimits()->GetPortPowerLimitEnabled(2);
    sim.measurement->GetMarker(1);
    EXPECT_THROW(sim.channel->TriggerSingleSweep(true), AnalyzerError);
    // The title holds quotes, which checks escaping inside an argument.
    sim.app->GetActiveWindow()->SetWindowTitle(QStringLiteral("Last Marlix \"passed\"."));

    const QStringList expected{
        R"(App.GetScpiParser() -> Parser)",
        R"(App.SetApplicationSwitch(true))",
        R"(App.Preset())",
        R"(App.GetActiveChannel() -> Channel)",
        R"(App.GetActiveMeasurement() -> Measurement)",
        R"(Channel.SetStartFrequency(1250000000))",
        R"(Channel.SetStopFrequency(20000000000))",
        R"(Channel.SetPortPower(1, -5.42))",
        R"(Channel.SetDwellTime(5e-06))",
        R"(Measurement.SetParameter("R1", 1))",
        R"(Channel.GetPortPower(1) -> -5.42)",
        R"(Parser.Execute("DIAG:POKE:LONG  66596,8912896") -> "")",
        R"(Parser.Execute("system:error?") -> "+0,\"No error\"")",
        R"(App.CreateMeasurement(1, "B", 2, 2))",
        R"(App.GetPowerLimits() -> Limits)",
        R"(Limits.GetPortPowerLimitEnabled(2) -> false)",
        R"(Measurement.GetMarker(1) -> Marker)",
        R"(Channel.TriggerSingleSweep(true) !! Phase lock lost on source)",
        R"(App.GetActiveWindow() -> Window)",
        R"(Window.SetWindowTitle("Last Marlix \"passed\"."))",
    };
    EXPECT_EQ(sim.analyzer.journal(), expected);
}

// The journal records the argument as given, 20e9, even though the analyzer then holds 9e9. The
// getter's line shows the clamped value.
TEST(Journal, ArgumentIsJournaledAsGiven) {
    Sim sim;
    sim.preset();
    sim.channel->SetStopFrequency(20e9);
    EXPECT_EQ(sim.lastJournalLine(), "Channel.SetStopFrequency(20000000000)");
    EXPECT_EQ(sim.channel->GetStopFrequency(), 9e9);  // clamped to the analyzer's range
    EXPECT_EQ(sim.lastJournalLine(), "Channel.GetStopFrequency() -> 9000000000");
}

// Errors raised by the simulated application itself, not by profile faults, also journal their own
// description after "!!".
TEST(Journal, FailureOfTheApplicationEndsInItsDescription) {
    Sim sim;
    sim.preset();
    EXPECT_THROW(sim.measurement->SetParameter(QStringLiteral("a1"), 1), AnalyzerError);
    EXPECT_EQ(
        sim.lastJournalLine(),
        R"(Measurement.SetParameter("a1", 1) !! "a1" is not a receiver of this 2-port analyzer)");
    EXPECT_THROW(sim.channel->GetPortPower(3), AnalyzerError);
    EXPECT_EQ(sim.lastJournalLine(),
              "Channel.GetPortPower(3) !! Port 3 does not exist on this 2-port analyzer");
}

// Text already in the file stays ahead of the new lines, so the journal file is appended to and
// not truncated.
TEST(Journal, FileIsAppendedAndFlushedLineByLine) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("journal.txt"));
    {
        QFile earlier(path);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier run\n");
    }
    Sim sim(QStringLiteral("{}"), path);
    sim.app->Preset();
    // Read while the analyzer is still alive: every line is already there.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(file.readAll()),
              "earlier run\n"
              "App.GetScpiParser() -> Parser\n"
              "App.Preset()\n");
    // Sim keeps the journal, so the lines in memory are the same two that were written to the
    // file.
    EXPECT_EQ(sim.analyzer.journal().size(), 2);
}

// A loop run of days makes millions of calls: the program's analyzer keeps
// none of them in memory, while its journal file still gets every line.
TEST(Journal, ProgramRunKeepsNoLinesInMemory) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("journal.txt"));
    SimulatedAnalyzer analyzer(ExactProfile("{}"), path);
    const auto app = analyzer.CreateApplication(QStringLiteral("CalvoraTavin620X.Application"));
    // Enough calls that keeping them all in memory would show. Each call writes one line to the
    // file.
    constexpr int kCalls = 100000;
    for (int i = 0; i < kCalls; ++i) app->GetNumberOfPorts();
    // With a file path and no keepJournal, no line is kept in memory, and journal() throws
    // logic_error instead of returning an empty list.
    EXPECT_EQ(analyzer.state().journal.keptLineCount(), 0);
    EXPECT_THROW(analyzer.journal(), std::logic_error);

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().count('\n'), kCalls);

    // Asked for, the lines are kept from then on.
    analyzer.keepJournal();
    app->Preset();
    EXPECT_EQ(analyzer.journal(), QStringList{"App.Preset()"});
}

// A journal path in a directory that does not exist makes the constructor throw FileError.
TEST(Journal, UnwritableFileIsAFileError) {
    EXPECT_THROW(SimulatedAnalyzer(SimulatedAnalyzer::builtInProfile(),
                                   QStringLiteral("/nonexistent/dir/journal.txt")),
                 FileError);
}

// The reply itself ends in a line feed. In the journal it is escaped to \n, so the entry stays on
// one line.
TEST(Journal, ReplyWithALineFeedStaysOnOneLine) {
    Sim sim(R"({"helpFile": "/opt/help/a.chm"})");
    EXPECT_EQ(sim.parser->Execute(QStringLiteral("DIAG:HELP:FILE?")), "\"/opt/help/a.chm\"\n");
    EXPECT_EQ(sim.lastJournalLine(),
              R"(Parser.Execute("DIAG:HELP:FILE?") -> "\"/opt/help/a.chm\"\n")");
}

}  // namespace
}  // namespace marlix::sim
