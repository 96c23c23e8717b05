/*
 * Checks the trace noise test per port on a simulated analyzer, comparing the log, the CSV and the
 * frequency settings with expected lines. Each port is measured in one band, plus a fixed 20 to
 * 26.5 GHz band when the analyzer goes above 20 GHz. Every band gets its own log line, CSV line
 * and limit. A parameterized suite sets the simulated noise per band, and optionally the source
 * power, to land on, inside or over each limit. Every port run writes its own banner, and the cell
 * stays pending until the last port.
 */
#include <gtest/gtest.h>

#include <vector>

#include "support/session_fixture.h"
#include "hardware_tests/port_test_run.h"
#include "hardware_tests/result_recording.h"

namespace marlix::testing {
namespace {

// Passed to `banner` for the heading that each port run writes.
const QString kName = QStringLiteral("Trace Noise");

// Ports 1 and 2 report on inputs A and B. Readings under 1 dB are shown with a leading space and
// no leading zero, as " .05".
TEST(TraceNoiseTest, HealthyTwoPortAnalyzerMeasuresOneBandPerPort) {
    SessionFixture f;
    f.startUp();
    const auto cells = runPorts(f, RunTraceNoiseTest, {1, 2});

    EXPECT_EQ(cells, (std::vector{CellState::PendingPass, CellState::Pass}));
    EXPECT_EQ(
        lines(testSection(f)),
        lines(banner(kName) +
              QStringList{QStringLiteral("       Trace Noise on Input A pk-pk =  .05 dB. ")} +
              banner(kName) +
              QStringList{QStringLiteral("       Trace Noise on Input B pk-pk =  .05 dB. ")}));
    EXPECT_EQ(lines(csvMeasurements(f)),
              lines((QStringList{QStringLiteral("Trace Noise on Input A,  .05"),
                                 QStringLiteral("Trace Noise on Input B,  .05")})));
    // A single band only needs a stop frequency, so no start frequency is ever set.
    EXPECT_TRUE(f.journalWith(QStringLiteral("Channel.SetStartFrequency")).isEmpty());
}

TEST(TraceNoiseTest, AnalyzerAbove20GHzIsMeasuredInTwoBands) {
    SessionFixture f(R"({"ports":4,"maxFrequency":26.5e9,"options":"010,104"})");
    f.startUp();
    const auto cells = runPorts(f, RunTraceNoiseTest, {1, 2, 3, 4});

    EXPECT_EQ(cells, (std::vector{CellState::PendingPass, CellState::PendingPass,
                                  CellState::PendingPass, CellState::Pass}));
    // Built in port order. Each port adds a banner and the lower band line, then the upper band
    // line, so the CSV gets two lines per port.
    QStringList log, csv;
    for (const QString& t :
         {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")}) {
        log << banner(kName)
            << QStringLiteral("       Trace Noise on Input %1 pk-pk =  .05 dB. ").arg(t)
            << QStringLiteral("       20-26.5GHz Trace Noise on Input %1 pk-pk =  .1 dB. ").arg(t);
        csv << QStringLiteral("Trace Noise on Input %1,  .05").arg(t)
            << QStringLiteral("20-26.5GHz Trace Noise on Input %1,  .1").arg(t);
    }
    EXPECT_EQ(lines(testSection(f)), lines(log));
    EXPECT_EQ(lines(csvMeasurements(f)), lines(csv));
    // The lower band ends at 20 GHz; the upper one is fixed at 20 to 26.5 GHz.
    const QStringList frequencies = f.journalWith(QStringLiteral("Frequency("));
    // The filter matches both start and stop settings. The last three are the lower band's stop at
    // 20 GHz, then the upper band's start and stop.
    EXPECT_EQ(lines(frequencies.mid(frequencies.size() - 3)),
              lines((QStringList{QStringLiteral("Channel.SetStopFrequency(20000000000)"),
                                 QStringLiteral("Channel.SetStartFrequency(20000000000)"),
                                 QStringLiteral("Channel.SetStopFrequency(26500000000)")})));
    // Set once per port run, four times for the four ports.
    EXPECT_EQ(lines(f.journalWith(QStringLiteral("Channel.SetSweepGenerationMode"))),
              lines(QStringList(4, QStringLiteral("Channel.SetSweepGenerationMode(0)"))));
}

// One expected band line. `pass` chooses the `passed` or `failed` wrapping, and `anyFail` is
// gathered from it.
struct Band {
    const char* line;  // as shown, without the log prefix
    const char* csv;
    bool pass;
};

struct LimitCase {
    const char* name;
    const char* profile;
    const char* commandLine;
    std::vector<Band> bands;
};

void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }

class TraceNoiseLimits : public ::testing::TestWithParam<LimitCase> {};

// Only port 2 runs, on a profile with the default port count, so it is the last port and closes
// the cell; the lines name input B.
TEST_P(TraceNoiseLimits, EachBandIsJudgedAgainstItsOwnLimit) {
    const LimitCase& c = GetParam();
    SessionFixture f(c.profile);
    f.startUp(QLatin1String(c.commandLine));
    const auto cells = runPorts(f, RunTraceNoiseTest, {2});

    // The banner comes first, then one line per band in the order given by the case.
    QStringList log = banner(kName), csv;
    bool anyFail = false;
    for (const Band& b : c.bands) {
        log << (b.pass ? passed(QLatin1String(b.line)) : failed(QLatin1String(b.line)));
        csv << QLatin1String(b.csv);
        anyFail = anyFail || !b.pass;
    }
    EXPECT_EQ(lines(testSection(f)), lines(log));
    EXPECT_EQ(lines(csvMeasurements(f)), lines(csv));
    EXPECT_EQ(cells.back(), anyFail ? CellState::Fail : CellState::Pass);
    EXPECT_EQ(f.session->AnyFail, anyFail);
}

// The lower band's limit is 0.25 and the upper band's is 0.5, and a reading equal to its limit
// passes. At -7.5 dBm source power the lower limit becomes 0.4, while -7 dBm keeps 0.25. "/WIDE"
// leaves both limits unchanged. A reading of 1.23456 is shown rounded to 1.235.
INSTANTIATE_TEST_SUITE_P(
    Bands, TraceNoiseLimits,
    ::testing::Values(
        LimitCase{"Onto",
                  R"({"maxFrequency":26.5e9,"traceNoise":[0.25,0.5]})",
                  "/SPECS",
                  {{"Trace Noise on Input B pk-pk =  .25 dB.        Limit = 0.25",
                    "Trace Noise on Input B,  .25", true},
                   {"20-26.5GHz Trace Noise on Input B pk-pk =  .5 dB.        Limit = 0.5",
                    "20-26.5GHz Trace Noise on Input B,  .5", true}}},
        LimitCase{
            "JustInside",
            R"({"maxFrequency":26.5e9,"traceNoise":[0.249,0.499]})",
            "",
            {{"Trace Noise on Input B pk-pk =  .249 dB. ", "Trace Noise on Input B,  .249", true},
             {"20-26.5GHz Trace Noise on Input B pk-pk =  .499 dB. ",
              "20-26.5GHz Trace Noise on Input B,  .499", true}}},
        // A failing lower band does not stop the upper one.
        LimitCase{"JustOver",
                  R"({"maxFrequency":26.5e9,"traceNoise":[0.251,0.501]})",
                  "/SPECS /WIDE",
                  {{"Trace Noise on Input B pk-pk =  .251 dB.        Limit = 0.25",
                    "Trace Noise on Input B,  .251", false},
                   {"20-26.5GHz Trace Noise on Input B pk-pk =  .501 dB.        Limit = 0.5",
                    "20-26.5GHz Trace Noise on Input B,  .501", false}}},
        LimitCase{"UpperBandHasTheWiderLimit",
                  R"({"maxFrequency":26.5e9,"traceNoise":[0.3,0.3]})",
                  "/SPECS",
                  {{"Trace Noise on Input B pk-pk =  .3 dB.        Limit = 0.25",
                    "Trace Noise on Input B,  .3", false},
                   {"20-26.5GHz Trace Noise on Input B pk-pk =  .3 dB.        Limit = 0.5",
                    "20-26.5GHz Trace Noise on Input B,  .3", true}}},
        LimitCase{
            "StopAt20GHzIsOneBand",
            R"({"maxFrequency":20e9,"traceNoise":[0.1,0.9]})",
            "",
            {{"Trace Noise on Input B pk-pk =  .1 dB. ", "Trace Noise on Input B,  .1", true}}},
        LimitCase{"LowPowerAnalyzerOnto",
                  R"({"sourcePower":-7.5,"traceNoise":[0.4,0.1]})",
                  "/SPECS",
                  {{"Trace Noise on Input B pk-pk =  .4 dB.        Limit = 0.4",
                    "Trace Noise on Input B,  .4", true}}},
        LimitCase{"LowPowerAnalyzerOver",
                  R"({"sourcePower":-7.5,"traceNoise":[0.401,0.1]})",
                  "/SPECS",
                  {{"Trace Noise on Input B pk-pk =  .401 dB.        Limit = 0.4",
                    "Trace Noise on Input B,  .401", false}}},
        LimitCase{"MinusSevenDbmKeepsTheNarrowLimit",
                  R"({"sourcePower":-7,"traceNoise":[0.251,0.1]})",
                  "/SPECS",
                  {{"Trace Noise on Input B pk-pk =  .251 dB.        Limit = 0.25",
                    "Trace Noise on Input B,  .251", false}}},
        LimitCase{"OneDecibelAndMore",
                  R"({"traceNoise":[1.23456,0.1]})",
                  "",
                  {{"Trace Noise on Input B pk-pk =  1.235 dB. ", "Trace Noise on Input B,  1.235",
                    false}}}),
    [](const ::testing::TestParamInfo<LimitCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace marlix::testing
