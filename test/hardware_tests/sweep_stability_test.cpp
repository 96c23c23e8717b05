/*
 * Checks the sweep stability test by running it on a simulated analyzer and comparing the log, the
 * CSV, the prompts, the waits and the instrument journal with expected values. `expectedRun`
 * builds the expected log and CSV lines from one verdict table per sweep mode. Each mode covers
 * four point counts at 100 kHz and 300 kHz, so a mode adds eight lines. Three plain tests cover
 * the two-port, four-port and no-fast-mode setups. A parameterized suite checks which port run
 * closes the results cell. A second suite checks readings that land on, just inside or just over
 * their limits.
 */
#include <gtest/gtest.h>

#include <QObject>
#include <array>
#include <optional>
#include <vector>

#include "support/session_fixture.h"
#include "hardware_tests/port_test_run.h"
#include "hardware_tests/result_recording.h"

namespace marlix::testing {
namespace {

// Passed to `banner`, so every expected log starts with the same heading the test writes.
const QString kName = QStringLiteral("Swp Stability");
// Point counts in the order they are swept, outermost in `expectedRun`, so the 100 kHz and 300 kHz
// lines for one count sit next to each other.
const QStringList kPoints = {QStringLiteral("25"), QStringLiteral("100"), QStringLiteral("201"),
                             QStringLiteral("1601")};

// One reading as shown (sign position included) and its verdict.
struct Reading {
    // Text placed between ": " and " dB." in both the log and the CSV. For example, " .222" yields
    // "...100 KHz:  .222 dB." with two spaces.
    const char* worst;
    // Chooses whether `expectedRun` wraps the log line with `passed` or `failed`; the CSV line is
    // the same either way.
    bool pass;
};
// The readings of one sweep mode at 100 kHz and 300 kHz; the simulated
// deviation does not depend on the number of points.
using ModeReadings = std::array<Reading, 2>;

// `log` holds the banner and the marked lines, with limit tails when given; `csv` holds the bare
// measurement lines only.
struct Expected {
    QStringList log, csv;
};

// limits: the tails for (normal, fast) x (100 kHz, 300 kHz), empty without ShowSpecs.
Expected expectedRun(const ModeReadings& normal, const std::optional<ModeReadings>& fast,
                     const std::array<const char*, 4>& limits = {}) {
    // The log begins with the banner and the CSV begins empty; each call of `mode` below appends
    // eight lines to each.
    Expected e{banner(kName), {}};
    // `m` is 0 for the normal mode and 1 for the fast mode, and `limits` is read at `m + 2 * i`.
    // The layout is therefore normal 100 kHz, fast 100 kHz, normal 300 kHz, fast 300 kHz. For
    // example, a fast reading at 300 kHz (`m` = 1, `i` = 1) uses `limits[3]`.
    auto mode = [&](const QString& label, const ModeReadings& readings, int m) {
        for (const QString& n : kPoints) {
            for (int i = 0; i < 2; ++i) {
                const QString line =
                    label + n + QStringLiteral(" points at ") +
                    (i == 0 ? QStringLiteral("100 KHz") : QStringLiteral("300 KHz")) +
                    QStringLiteral(": ") + QLatin1String(readings[i].worst) +
                    QStringLiteral(" dB.");
                // A separate copy, so the limit tail goes into the log line only and the CSV keeps
                // the bare line.
                QString shown = line;
                // A defaulted `limits` array holds null pointers, so no tail is added when specs
                // are not shown.
                if (limits[m + 2 * i])
                    shown += QStringLiteral("        Limit = ") + QLatin1String(limits[m + 2 * i]);
                e.log << (readings[i].pass ? passed(shown) : failed(shown));
                e.csv << line;
            }
        }
    };
    // The normal mode always runs first, so its eight lines come before any fast ones.
    mode(QStringLiteral("Normal Sweep: "), normal, 0);
    // Without fast readings, the log and the CSV hold the normal lines alone.
    if (fast) mode(QStringLiteral("Fast Sweep: "), *fast, 1);
    return e;
}

// The built-in profile: 0.012 dB offset, deviations -0.18..0.21 dB normal and
// -1.35..1.62 dB fast. The 300 kHz readings have the offset taken out.
const ModeReadings kHealthyNormal = {{{" .222", true}, {" .21", true}}};
const ModeReadings kHealthyFast = {{{" 1.632", true}, {" 1.62", true}}};

// The default profile is a two-port analyzer, so the run for port 1 is the last odd port and
// closes the cell straight away.
TEST(SweepStabilityTest, HealthyTwoPortAnalyzerRunsBothModesAndClosesTheCellAtPort1) {
    SessionFixture f;
    f.startUp();
    QStringList headings;
    // Only sweep headings end in a colon and three spaces, so other prompts shown during the run
    // are not counted.
    QObject::connect(&f.window, &WindowModel::promptShown, [&](const QString& text) {
        if (text.endsWith(QLatin1String(":   "))) headings << text;
    });
    // Taken after start-up, so waits spent before the test do not enter the total checked below.
    const qint64 waitedBefore = f.clock.totalWaitedMs();
    const auto cells = runPorts(f, RunSweepStabilityTest, {1});

    EXPECT_EQ(cells, std::vector{CellState::Pass});
    const Expected e = expectedRun(kHealthyNormal, kHealthyFast);
    EXPECT_EQ(lines(testSection(f)), lines(e.log));
    EXPECT_EQ(lines(csvMeasurements(f)), lines(e.csv));
    // Four point counts times two frequencies times two modes give 16 sweeps. The ASSERT guards
    // the indexed checks that follow.
    ASSERT_EQ(headings.size(), 16);
    EXPECT_EQ(headings.first(), QStringLiteral("Normal Sweep: 25 points at 100 KHz:   "));
    // Index 7 is the eighth heading, the last of the normal mode, so the fast mode starts at index
    // 8.
    EXPECT_EQ(headings.at(7), QStringLiteral("Normal Sweep: 1601 points at 300 KHz:   "));
    EXPECT_EQ(headings.last(), QStringLiteral("Fast Sweep: 1601 points at 300 KHz:   "));
    // 250 ms before each sweep, 200 ms after each passing line, 400 ms to close.
    EXPECT_EQ(f.clock.totalWaitedMs() - waitedBefore, 16 * 250 + 16 * 200 + 400);
    // The sweep mode is switched once per mode, not once per sweep: false before the eight normal
    // sweeps and true before the eight fast ones.
    EXPECT_EQ(lines(f.journalWith(QStringLiteral("Channel.SetFastSweepMode"))),
              lines((QStringList{QStringLiteral("Channel.SetFastSweepMode(false)"),
                                 QStringLiteral("Channel.SetFastSweepMode(true)")})));
    // Two ports: no dwell setting in the fast mode.
    EXPECT_TRUE(f.journalWith(QStringLiteral("SetDwellTime")).isEmpty());
}

// On a four-port profile only the odd ports 1 and 3 are run. Port 1 leaves the cell pending and
// port 3 closes it.
TEST(SweepStabilityTest, FourPortFastAnalyzerTestsPorts1And3WithTheDwellSetting) {
    SessionFixture f(R"({"ports":4,"maxFrequency":26.5e9,"options":"010,104"})");
    f.startUp();
    const auto cells = runPorts(f, RunSweepStabilityTest, {1, 3});

    EXPECT_EQ(cells, (std::vector{CellState::PendingPass, CellState::Pass}));
    const Expected e = expectedRun(kHealthyNormal, kHealthyFast);
    // Each port run writes its own banner and its full set of lines, so the expected log is the
    // single-port log twice.
    EXPECT_EQ(lines(testSection(f)), lines(e.log + e.log));
    EXPECT_EQ(lines(csvMeasurements(f)), lines(e.csv + e.csv));
    // One dwell setting per port run, and on this profile only.
    EXPECT_EQ(lines(f.journalWith(QStringLiteral("SetDwellTime"))),
              lines(QStringList(2, QStringLiteral("Channel.SetDwellTime(5e-06)"))));
    // The receiver parameter follows the port under test, named with the port number.
    EXPECT_EQ(lines(f.journalWith(QStringLiteral("Measurement.SetParameter"))),
              lines((QStringList{QStringLiteral("Measurement.SetParameter(\"R1\", 1)"),
                                 QStringLiteral("Measurement.SetParameter(\"R3\", 3)")})));
    // The measurement sweeps start at 10 MHz and stop at 20 GHz at most.
    const QStringList stops = f.journalWith(QStringLiteral("Channel.SetStopFrequency"));
    // Takes the last three stop settings and needs at least three in the journal: 1 GHz, then the
    // profile's 26.5 GHz maximum, then the 20 GHz cap for the measurement sweep.
    EXPECT_EQ(lines(stops.mid(stops.size() - 3)),
              lines((QStringList{QStringLiteral("Channel.SetStopFrequency(1000000000)"),
                                 QStringLiteral("Channel.SetStopFrequency(26500000000)"),
                                 QStringLiteral("Channel.SetStopFrequency(20000000000)")})));
}

// With this option set, only the eight normal lines are expected, and the fast mode is never
// switched on.
TEST(SweepStabilityTest, WithoutAFastSweepOptionOnlyTheNormalModeRuns) {
    SessionFixture f(R"({"options":"010,S93"})");
    f.startUp();
    runPorts(f, RunSweepStabilityTest, {1});

    const Expected e = expectedRun(kHealthyNormal, std::nullopt);
    EXPECT_EQ(lines(testSection(f)), lines(e.log));
    EXPECT_EQ(lines(csvMeasurements(f)), lines(e.csv));
    EXPECT_TRUE(f.journalWith(QStringLiteral("Channel.SetFastSweepMode(true)")).isEmpty());
}

// The run for the last odd port closes the cell, also when the port count is
// odd and no run for port NumPorts - 1 ever comes.
struct ClosingCase {
    // Used both by `PrintTo` and by the suffix generator in the instantiation, so each case has a
    // readable name.
    const char* name;
    const char* profile;
    std::vector<int> ports;
    // The expected cell state after each port run, in the same order as `ports`.
    std::vector<CellState> cells;
};

// Lets gtest print a failing parameter by its name instead of its raw bytes.
void PrintTo(const ClosingCase& c, std::ostream* os) { *os << c.name; }

class SweepStabilityClosing : public ::testing::TestWithParam<ClosingCase> {};

// `runPorts` returns one cell state per run, so comparing whole vectors also checks that no
// earlier run closes the cell.
TEST_P(SweepStabilityClosing, LastOddPortClosesTheCell) {
    const ClosingCase& c = GetParam();
    SessionFixture f(c.profile);
    f.startUp();
    EXPECT_EQ(runPorts(f, RunSweepStabilityTest, c.ports), c.cells);
}

// With four ports only 1 and 3 run, and port 3 closes the cell even though port 4 exists. With an
// odd count the last port itself is odd and closes the cell.
INSTANTIATE_TEST_SUITE_P(
    PortCounts, SweepStabilityClosing,
    ::testing::Values(
        ClosingCase{"OnePort", R"({"ports":1})", {1}, {CellState::Pass}},
        ClosingCase{
            "ThreePorts", R"({"ports":3})", {1, 3}, {CellState::PendingPass, CellState::Pass}},
        ClosingCase{"FivePorts",
                    R"({"ports":5})",
                    {1, 3, 5},
                    {CellState::PendingPass, CellState::PendingPass, CellState::Pass}},
        ClosingCase{
            "FourPorts", R"({"ports":4})", {1, 3}, {CellState::PendingPass, CellState::Pass}}),
    [](const ::testing::TestParamInfo<ClosingCase>& info) { return std::string(info.param.name); });

struct LimitCase {
    const char* name;
    const char* profile;
    // "/SPECS" adds the limit tails to the log lines. Together with "/WIDE", the shown limits
    // become `kWideSpecs`.
    const char* commandLine;
    ModeReadings normal;
    std::optional<ModeReadings> fast;
    // Must be all null exactly when `commandLine` lacks "/SPECS". Otherwise the expected lines
    // would gain tails that the run does not write.
    std::array<const char*, 4> limits;
};

void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }

class SweepStabilityLimits : public ::testing::TestWithParam<LimitCase> {};

// Only port 1 runs, so `cells.back()` is the closed cell for the whole run.
TEST_P(SweepStabilityLimits, EachCombinationIsJudgedAgainstItsLimit) {
    const LimitCase& c = GetParam();
    SessionFixture f(c.profile);
    f.startUp(QLatin1String(c.commandLine));
    const auto cells = runPorts(f, RunSweepStabilityTest, {1});

    const Expected e = expectedRun(c.normal, c.fast, c.limits);
    EXPECT_EQ(lines(testSection(f)), lines(e.log));
    // The CSV keeps the reading alone, without the limit.
    EXPECT_EQ(lines(csvMeasurements(f)), lines(e.csv));
    // The expected overall verdict is any failing reading in either mode. The fast pair counts
    // only when the case has one.
    bool anyFail = !c.normal[0].pass || !c.normal[1].pass;
    if (c.fast) anyFail = anyFail || !(*c.fast)[0].pass || !(*c.fast)[1].pass;
    EXPECT_EQ(cells.back(), anyFail ? CellState::Fail : CellState::Pass);
    // Checks the session-wide failure flag against the same verdict, in addition to the cell.
    EXPECT_EQ(f.session->AnyFail, anyFail);
}

// In `expectedRun` order: normal 100 kHz 1.5, fast 100 kHz 6, normal 300 kHz 1.5, fast 300 kHz 8.
constexpr std::array<const char*, 4> kSpecs = {"1.5", "6", "1.5", "8"};
// Every entry of `kSpecs` doubled: 1.5 to 3, 6 to 12, 8 to 16.
constexpr std::array<const char*, 4> kWideSpecs = {"3", "12", "3", "16"};

// A reading equal to its limit passes and one 0.001 above fails, so the limit is inclusive. In the
// wide case, 12.001 fails at 100 kHz against 12 but passes at 300 kHz against 16.
INSTANTIATE_TEST_SUITE_P(
    Readings, SweepStabilityLimits,
    ::testing::Values(
        LimitCase{"NormalOnto",
                  R"({"options":"010","sweepStability":{"offset":0,"normal":[-1.5,1.5]}})",
                  "/SPECS",
                  {{{" 1.5", true}, {" 1.5", true}}},
                  std::nullopt,
                  kSpecs},
        LimitCase{"NormalJustOver",
                  R"({"options":"010","sweepStability":{"offset":0,"normal":[-0.2,1.501]}})",
                  "/SPECS",
                  {{{" 1.501", false}, {" 1.501", false}}},
                  std::nullopt,
                  kSpecs},
        LimitCase{"NormalJustInside",
                  R"({"options":"010","sweepStability":{"offset":0,"normal":[-1.499,0.3]}})",
                  "",
                  {{{" 1.499", true}, {" 1.499", true}}},
                  std::nullopt,
                  {}},
        LimitCase{
            "FastOntoAt100KHz",
            R"({"options":"104","sweepStability":{"offset":0,"normal":[-0.1,0.1],"fast":[-6,0.5]}})",
            "/SPECS",
            {{{" .1", true}, {" .1", true}}},
            ModeReadings{{{" 6", true}, {" 6", true}}},
            kSpecs},
        LimitCase{
            "FastOntoAt300KHzIsOverAt100KHz",
            R"({"options":"104","sweepStability":{"offset":0,"normal":[-0.1,0.1],"fast":[-0.5,8]}})",
            "/SPECS",
            {{{" .1", true}, {" .1", true}}},
            ModeReadings{{{" 8", false}, {" 8", true}}},
            kSpecs},
        LimitCase{
            "FastJustOver",
            R"({"options":"104","sweepStability":{"offset":0,"normal":[-0.1,0.1],"fast":[-8.001,6.001]}})",
            "/SPECS",
            {{{" .1", true}, {" .1", true}}},
            ModeReadings{{{" 8.001", false}, {" 8.001", false}}},
            kSpecs},
        // The 1 GHz offset comes off the 300 kHz readings only.
        LimitCase{"OffsetAt300KHzOnly",
                  R"({"options":"010","sweepStability":{"offset":0.5,"normal":[-1,1.2]}})",
                  "/SPECS",
                  {{{" 1.7", false}, {" 1.2", true}}},
                  std::nullopt,
                  kSpecs},
        // A negative offset raises the 300 kHz readings, and the minimum
        // alone decides both.
        LimitCase{"NegativeOffset",
                  R"({"options":"010","sweepStability":{"offset":-0.5,"normal":[-1,0.5]}})",
                  "/SPECS",
                  {{{" 1.5", true}, {" 2", false}}},
                  std::nullopt,
                  kSpecs},
        LimitCase{"OffsetLargerThanBothMagnitudes",
                  R"({"options":"010","sweepStability":{"offset":2,"normal":[-0.5,-0.2]}})",
                  "",
                  {{{" 1.8", false}, {"-.2", true}}},
                  std::nullopt,
                  {}},
        LimitCase{
            "WideLimitsDoubleAll",
            R"({"options":"104","sweepStability":{"offset":0,"normal":[-3,0.1],"fast":[-0.1,12.001]}})",
            "/SPECS /WIDE",
            {{{" 3", true}, {" 3", true}}},
            ModeReadings{{{" 12.001", false}, {" 12.001", true}}},
            kWideSpecs}),
    [](const ::testing::TestParamInfo<LimitCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace marlix::testing
