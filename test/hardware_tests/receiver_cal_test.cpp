/*
 * Checks the Receiver Cal step against a simulated analyzer whose R1 trace mean is set through a
 * JSON profile. Each parameterised case builds a SessionFixture from that profile and starts it
 * with a command line. It then opens the log and CSV files, runs RunReceiverCalTest and closes the
 * files before reading them. The case compares the one log line after the banner, the one CSV
 * line, the third status cell and the session's AnyFail flag. A separate test checks the operator
 * prompts and the analyzer calls the step makes after its preset.
 */
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include "app/session.h"
#include "support/session_fixture.h"
#include "hardware_tests/log_sections.h"
#include "hardware_tests/result_recording.h"

namespace marlix::testing {
namespace {

// R1's mean is the source power plus its level offset.
QByteArray R1Profile(double sourcePower, double offset) {
    // Only sourcePower and the R1 level vary between cases; the flatness fields are held at fixed
    // values.
    return QJsonDocument(
               QJsonObject{{"sourcePower", sourcePower},
                           {"receivers", QJsonObject{{"R1", QJsonObject{{"level", offset},
                                                                        {"flatness", 0.3},
                                                                        {"flatness26", 0.6}}}}}})
        .toJson();
}

// One case: line is the expected log line after the banner and csv the expected CSV line. Whether
// the case fails is read from line itself, not stored separately.
struct CalCase {
    const char* name;
    double sourcePower;
    double offset;
    const char* commandLine;
    QString line;
    QString csv;
};
// Lets gtest print a failing case by its name rather than as raw bytes.
void PrintTo(const CalCase& c, std::ostream* os) { *os << c.name; }

class ReceiverCalTest : public ::testing::TestWithParam<CalCase> {};

TEST_P(ReceiverCalTest, JudgesTheR1MeanAgainstTheSourcePower) {
    const CalCase& c = GetParam();
    SessionFixture f(R1Profile(c.sourcePower, c.offset));
    f.startUp(c.commandLine);
    f.openFiles();
    RunReceiverCalTest(*f.session);
    f.closeFiles();

    EXPECT_EQ(LogBody(f.logLines()), Banner("Receiver Cal") + QStringList{c.line});
    EXPECT_EQ(CsvBody(f.csvLines()), QStringList{c.csv});
    // A failed judgement shows the "===>>> " marker in place of the seven-blank indent, so the
    // marker alone decides which cell state and AnyFail value to expect.
    const bool failed = c.line.startsWith("===>>> ");
    // Cell 2 is the Receiver Cal cell; it settles as Pass or Fail after this one run.
    EXPECT_EQ(f.window.state().cells[2], failed ? CellState::Fail : CellState::Pass);
    EXPECT_EQ(f.session->AnyFail, failed);
}

// The deviation from the source power may be 3 dB either way, or 6 dB with /WIDE. At -5 dBm, an
// offset of -3 reads -8 and passes onto the limit, while -3.01 reads -8.01 and fails. /SPECS
// appends the limit to the log line only. A positive level shows a blank where the minus would be,
// and a leading zero is dropped, as in -.25.
INSTANTIATE_TEST_SUITE_P(
    Levels, ReceiverCalTest,
    ::testing::Values(
        CalCase{"OntoLimitBelow", -5, -3, "",
                "       R1 Mean level = -8 dBm.  Expected = -5 dBm.", "Rcvr Cal R1 Mean level, -8"},
        CalCase{"JustInsideBelow", -5, -2.99, "",
                "       R1 Mean level = -7.99 dBm.  Expected = -5 dBm.",
                "Rcvr Cal R1 Mean level, -7.99"},
        CalCase{"OverLimitBelow", -5, -3.01, "",
                "===>>> R1 Mean level = -8.01 dBm.  Expected = -5 dBm.  Has the Receiver Cal been "
                "done?",
                "Rcvr Cal R1 Mean level, -8.01"},
        CalCase{"OntoLimitAbove", -5, 3, "",
                "       R1 Mean level = -2 dBm.  Expected = -5 dBm.", "Rcvr Cal R1 Mean level, -2"},
        CalCase{"OverLimitAbove", -5, 3.01, "",
                "===>>> R1 Mean level = -1.99 dBm.  Expected = -5 dBm.  Has the Receiver Cal been "
                "done?",
                "Rcvr Cal R1 Mean level, -1.99"},
        // Rounded to two places before it is judged.
        CalCase{"RoundsOntoLimit", -5, -3.004, "",
                "       R1 Mean level = -8 dBm.  Expected = -5 dBm.", "Rcvr Cal R1 Mean level, -8"},
        CalCase{"ShowSpecsPass", -5, -0.42, "/SPECS",
                "       R1 Mean level = -5.42 dBm.  Expected = -5 dBm.       Limit = 3",
                "Rcvr Cal R1 Mean level, -5.42"},
        CalCase{"ShowSpecsFailure", -5, -3.01, "/SPECS",
                "===>>> R1 Mean level = -8.01 dBm.  Expected = -5 dBm.  Has the Receiver Cal been "
                "done?        Limit = 3",
                "Rcvr Cal R1 Mean level, -8.01"},
        CalCase{"WideLimitsPassOverNormalLimit", -5, -3.01, "/WIDE",
                "       R1 Mean level = -8.01 dBm.  Expected = -5 dBm.",
                "Rcvr Cal R1 Mean level, -8.01"},
        CalCase{"WideLimitsOntoLimit", -5, 6, "/WIDE /SPECS",
                "       R1 Mean level =  1 dBm.  Expected = -5 dBm.       Limit = 6",
                "Rcvr Cal R1 Mean level,  1"},
        CalCase{"WideLimitsOverLimit", -5, -6.01, "/WIDE /SPECS",
                "===>>> R1 Mean level = -11.01 dBm.  Expected = -5 dBm.  Has the Receiver Cal "
                "been done?        Limit = 6",
                "Rcvr Cal R1 Mean level, -11.01"},
        CalCase{"PositiveLevelTakesABlank", 2, 0.5, "",
                "       R1 Mean level =  2.5 dBm.  Expected = 2 dBm.", "Rcvr Cal R1 Mean level,  2.5"},
        CalCase{"FractionalLevel", 0, -0.25, "",
                "       R1 Mean level = -.25 dBm.  Expected = 0 dBm.", "Rcvr Cal R1 Mean level, -.25"},
        // A deviation that reads as the limit passes, whatever digits the
        // single-precision reading leaves against the source power.
        CalCase{"DeviationReadsAsTheLimit", -4.3, -3, "/SPECS",
                "       R1 Mean level = -7.3 dBm.  Expected = -4.3 dBm.       Limit = 3",
                "Rcvr Cal R1 Mean level, -7.3"},
        // The expected level is a double in plain form.
        CalCase{"ExpectedLevelInFull", -4.123456789, 0, "",
                "       R1 Mean level = -4.12 dBm.  Expected = -4.123456789 dBm.",
                "Rcvr Cal R1 Mean level, -4.12"}),
    [](const auto& info) { return std::string(info.param.name); });

// Runs the step on the default profile and checks what it asks of the operator and the analyzer:
// an R1 sweep on port 1 from 100 MHz to 3 GHz, then one trace-mean query.
TEST(ReceiverCalTestSetUp, MeasuresR1FromPortOneOverOneHundredMegahertzToThreeGigahertz) {
    SessionFixture f;
    f.startUp();
    f.openFiles();
    PromptRecorder shown(f.window);
    RunReceiverCalTest(*f.session);
    f.closeFiles();
    ASSERT_EQ(shown.prompts.size(), 2);
    EXPECT_EQ(shown.prompts[0], "Checking Receiver Calibration");
    EXPECT_TRUE(shown.prompts[1].startsWith("R1 Mean level = ")) << shown.prompts[1].toStdString();
    const QStringList journal = f.analyzer->journal();
    // Keeps everything after the last preset; with no preset lastIndexOf gives -1 and the whole
    // journal is kept.
    const QStringList tail = journal.mid(journal.lastIndexOf("App.Preset()") + 1);
    // Two active-object lookups, five settings and the mean query make up the eight lines checked
    // below.
    ASSERT_GE(tail.size(), 8);
    EXPECT_TRUE(tail[0].startsWith("App.GetActiveChannel()")) << tail[0].toStdString();
    EXPECT_TRUE(tail[1].startsWith("App.GetActiveMeasurement()")) << tail[1].toStdString();
    EXPECT_EQ(tail.mid(2, 5),
              (QStringList{"Measurement.SetParameter(\"R1\", 1)", "Channel.SetChannelSwitch(true)",
                           "Channel.SetStartFrequency(100000000)",
                           "Channel.SetStopFrequency(3000000000)",
                           "Channel.TriggerSingleSweep(true)"}));
    EXPECT_TRUE(tail[7].startsWith("Measurement.GetTraceMean() -> ")) << tail[7].toStdString();
    EXPECT_EQ(f.window.state().cells[2], CellState::Pass);
}

}  // namespace
}  // namespace marlix::testing
