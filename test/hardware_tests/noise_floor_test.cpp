/*
 * Drives the noise floor test through SessionFixture's simulated analyzer with runPorts, one port
 * after another. It compares the log's test section, the CSV measurements and the cell state after
 * each port. Dynamic range is the full-power mean (source power plus the receiver's level) less
 * the noise floor. The parameterized cases move that range across the pass limit of source power
 * plus 70 dB.
 */
#include <gtest/gtest.h>

#include "support/session_fixture.h"
#include "hardware_tests/port_test_run.h"
#include "hardware_tests/result_recording.h"

namespace marlix::testing {
namespace {

const QString kName = QStringLiteral("Noise Floor");

TEST(NoiseFloorTest, HealthyTwoPortAnalyzerReportsTheRangeOfEachTestReceiver) {
    SessionFixture f;
    f.startUp();
    // The cell reads PendingPass after the first port and becomes Pass only after the last.
    const auto cells = runPorts(f, RunNoiseFloorTest, {1, 2});

    // -5 dBm less the test receivers' 0.85 dB, against a -100 dBm floor.
    EXPECT_EQ(cells, (std::vector{CellState::PendingPass, CellState::Pass}));
    // Each port writes its own banner and result line; a positive value carries a blank where a
    // sign would be, as in "  94.15".
    EXPECT_EQ(lines(testSection(f)),
              lines(banner(kName) +
                    QStringList{QStringLiteral("       Dynamic Range on A =  94.15 dB. ")} +
                    banner(kName) +
                    QStringList{QStringLiteral("       Dynamic Range on B =  94.15 dB. ")}));
    EXPECT_EQ(lines(csvMeasurements(f)),
              lines((QStringList{QStringLiteral("Dynamic Range on A,  94.15"),
                                 QStringLiteral("Dynamic Range on B,  94.15")})));
    EXPECT_FALSE(f.session->AnyFail);
}

TEST(NoiseFloorTest, NoiseIsMeasuredOnTheSameReceiverWithTheSourceMovedAway) {
    // Four ports, receiver C at level 0.37 and the floor at -99.5 dBm: A, B and D give -5.85 +
    // 99.5 = 93.65, and C gives -5 + 0.37 + 99.5 = 94.87.
    SessionFixture f(R"({"ports":4,"maxFrequency":26.5e9,"options":"010,104",
                         "receivers":{"C":{"level":0.37}},"noiseFloor":-99.5})");
    f.startUp();
    const auto cells = runPorts(f, RunNoiseFloorTest, {1, 2, 3, 4});

    // Each receiver is set twice, first with its own port as source and then with the source
    // moved, so the pairs run A with 1 then 2, B with 2 then 1, and so on.
    EXPECT_EQ(cells, (std::vector{CellState::PendingPass, CellState::PendingPass,
                                  CellState::PendingPass, CellState::Pass}));
    // Port 1 takes its source to port 2, every other port to port 1.
    EXPECT_EQ(lines(f.journalWith(QStringLiteral("Measurement.SetParameter"))),
              lines((QStringList{QStringLiteral("Measurement.SetParameter(\"A\", 1)"),
                                 QStringLiteral("Measurement.SetParameter(\"A\", 2)"),
                                 QStringLiteral("Measurement.SetParameter(\"B\", 2)"),
                                 QStringLiteral("Measurement.SetParameter(\"B\", 1)"),
                                 QStringLiteral("Measurement.SetParameter(\"C\", 3)"),
                                 QStringLiteral("Measurement.SetParameter(\"C\", 1)"),
                                 QStringLiteral("Measurement.SetParameter(\"D\", 4)"),
                                 QStringLiteral("Measurement.SetParameter(\"D\", 1)")})));
    // One SetApplicationOption(false) per port, four in all.
    EXPECT_EQ(lines(f.journalWith(QStringLiteral("App.SetApplicationOption"))),
              lines(QStringList(4, QStringLiteral("App.SetApplicationOption(false)"))));
    EXPECT_EQ(lines(csvMeasurements(f)),
              lines((QStringList{QStringLiteral("Dynamic Range on A,  93.65"),
                                 QStringLiteral("Dynamic Range on B,  93.65"),
                                 QStringLiteral("Dynamic Range on C,  94.87"),
                                 QStringLiteral("Dynamic Range on D,  93.65")})));
}

// One boundary case of the limit; pass decides whether the line gets the blank prefix of passed()
// or the arrow of failed().
struct LimitCase {
    const char* name;
    const char* profile;
    const char* commandLine;
    const char* line;  // as shown, without the log prefix
    const char* csv;
    bool pass;
};

// Lets gtest name a case by its name field rather than its bytes.
void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }

class NoiseFloorLimits : public ::testing::TestWithParam<LimitCase> {};

// Only port 2 runs, so receiver B is measured and its single cell state is already final, Pass or
// Fail.
TEST_P(NoiseFloorLimits, RangeMustReachSourcePowerPlus70) {
    const LimitCase& c = GetParam();
    SessionFixture f(c.profile);
    // /SPECS adds "Limit = " and the limit to the line; without it the line ends after "dB. ".
    // /WIDE leaves the limit in force.
    f.startUp(QLatin1String(c.commandLine));
    const auto cells = runPorts(f, RunNoiseFloorTest, {2});

    const QString line = QLatin1String(c.line);
    EXPECT_EQ(lines(testSection(f)),
              lines(banner(kName) + QStringList{c.pass ? passed(line) : failed(line)}));
    EXPECT_EQ(lines(csvMeasurements(f)), lines(QStringList{QLatin1String(c.csv)}));
    EXPECT_EQ(cells.back(), c.pass ? CellState::Pass : CellState::Fail);
    // With the source at -5 dBm the limit is 65. A floor of -70 gives exactly 65 and passes, while
    // -69.99 gives 64.99 and fails. With the source at 0 dBm the limit rises to 70, so 69.99
    // fails.
    EXPECT_EQ(f.session->AnyFail, !c.pass);
}

// Receiver B at 0 dB: the full-power mean is the source power itself.
INSTANTIATE_TEST_SUITE_P(
    Ranges, NoiseFloorLimits,
    ::testing::Values(
        LimitCase{"Onto", R"({"receivers":{"B":{"level":0}},"noiseFloor":-70})", "/SPECS",
                  "Dynamic Range on B =  65 dB.        Limit = 65", "Dynamic Range on B,  65",
                  true},
        LimitCase{"JustInside", R"({"receivers":{"B":{"level":0}},"noiseFloor":-70.01})", "/SPECS",
                  "Dynamic Range on B =  65.01 dB.        Limit = 65", "Dynamic Range on B,  65.01",
                  true},
        LimitCase{"JustOver", R"({"receivers":{"B":{"level":0}},"noiseFloor":-69.99})", "",
                  "Dynamic Range on B =  64.99 dB. ", "Dynamic Range on B,  64.99", false},
        LimitCase{"WideLimitsDoNotApply", R"({"receivers":{"B":{"level":0}},"noiseFloor":-69.99})",
                  "/WIDE /SPECS", "Dynamic Range on B =  64.99 dB.        Limit = 65",
                  "Dynamic Range on B,  64.99", false},
        LimitCase{"NoiseAboveSignal", R"({"receivers":{"B":{"level":0}},"noiseFloor":0})", "/SPECS",
                  "Dynamic Range on B = -5 dB.        Limit = 65", "Dynamic Range on B, -5", false},
        LimitCase{"LimitFollowsSourcePower",
                  R"({"sourcePower":0,"receivers":{"B":{"level":0}},"noiseFloor":-69.99})",
                  "/SPECS", "Dynamic Range on B =  69.99 dB.        Limit = 70",
                  "Dynamic Range on B,  69.99", false}),
    [](const ::testing::TestParamInfo<LimitCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace marlix::testing
