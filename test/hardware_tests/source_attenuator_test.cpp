/*
 * Checks the source attenuator step, which per port steps the attenuator through eight stages from
 * 0 to 35 dB. It logs each stage's 3 GHz mean level against the value expected relative to the 15
 * dB reference stage, and writes each stage's error to the CSV. expectedLog, expectedCsv and pokes
 * build the expected log, CSV and register-write journal from a Stages table. runPorts runs the
 * step over a list of ports and returns the status cell after each. Tests cover a healthy two-port
 * run, a separate register for each port pair on four ports, and the per-stage limits.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "support/session_fixture.h"
#include "hardware_tests/port_test_run.h"
#include "hardware_tests/result_recording.h"

namespace marlix::testing {
namespace {

const QString kName = QStringLiteral("Src Attenuator (Ref=15dB)");

// One stage as the log and CSV show it: the rounded level and the error, as
// text including their sign position, and the verdict.
struct Stage {
    // Both texts are compared as strings, so they carry the leading blank of a positive value and
    // every digit kept.
    const char* level;
    const char* error;
    bool pass;
};
using Stages = std::array<Stage, 8>;

// Stage k is labelled 5k dB and expects 15 - 5k dB; for k = 4 that is stage 20, expected -5. With
// specs each line adds a tolerance of 1.5 dB, or 2 dB at k = 7, the 35 dB stage.
QStringList expectedLog(int port, const Stages& stages, bool specs) {
    QStringList lines = banner(kName);
    for (int k = 0; k < 8; ++k) {
        QString line = QStringLiteral(
                           "Port %1 Attenuation stage: %2 mean 3 GHz level = %3 dB.  "
                           "Expected = %4 dB.")
                           .arg(port)
                           .arg(5 * k)
                           .arg(QLatin1String(stages[k].level))
                           .arg(15 - 5 * k);
        if (specs) {
            line += QStringLiteral("        Limit = %1 +/- %2")
                        .arg(5 * k)
                        .arg(k == 7 ? QStringLiteral("2") : QStringLiteral("1.5"));
        }
        // passed gives the seven-blank form written out literally for port 1 in the healthy test
        // below.
        lines << (stages[k].pass ? passed(line) : failed(line));
    }
    return lines;
}

QStringList expectedCsv(int port, const Stages& stages) {
    QStringList lines;
    for (int k = 0; k < 8; ++k) {
        // The error runs straight into "dB. " with no space between.
        lines << QStringLiteral("Port %1 Atten stage: %2 mean 2 GHz error = %3dB. ")
                     .arg(port)
                     .arg(5 * k)
                     .arg(QLatin1String(stages[k].error));
    }
    return lines;
}

// Nine writes per port: the reference stage's code first, then one per stage. The address is
// shared by the two ports of a pair.
QStringList pokes(const QString& address) {
    QStringList lines;
    for (const char* code : {"8912896", "15597568", "13369344", "11141120", "8912896", "6684672",
                             "4456448", "2228224", "0"}) {
        // Each write is journalled with the empty reply the simulator returns.
        lines << QStringLiteral("Parser.Execute(\"DIAG:POKE:LONG  %1,%2\") -> \"\"")
                     .arg(address, QLatin1String(code));
    }
    return lines;
}

// Levels of the built-in profile: each stage's error less the 15 dB stage's
// (0.02 dB); the errors carry the digits that 32-bit arithmetic leaves.
const Stages kHealthy = {{{" 15.1", " .1000004", true},
                          {" 10.03", " .02999973", true},
                          {" 4.95", "-.05000019", true},
                          {" 0", " 0", true},
                          {"-5.08", "-.07999992", true},
                          {"-9.93", " .06999969", true},
                          {"-15.16", "-.1599998", true},
                          {"-19.71", " .2900009", true}}};

// Port 1 is written out in full, so the expectedLog and expectedCsv helpers used for port 2 are
// themselves checked against literal text.
TEST(SourceAttenuatorTest, HealthyTwoPortAnalyzerPassesEveryStageAndClosesTheCellAtPort2) {
    SessionFixture f;
    f.startUp();
    const auto cells = runPorts(f, RunSourceAttenuatorTest, {1, 2});

    EXPECT_EQ(cells, (std::vector{CellState::PendingPass, CellState::Pass}));
    // The banner is a blank line, 46 dashes and the start message.
    const QStringList port1 = {
        QString(),
        QString(46, QLatin1Char('-')),
        QStringLiteral("Beginning of Src Attenuator (Ref=15dB) test."),
        QStringLiteral(
            "       Port 1 Attenuation stage: 0 mean 3 GHz level =  15.1 dB.  Expected = 15 dB."),
        QStringLiteral(
            "       Port 1 Attenuation stage: 5 mean 3 GHz level =  10.03 dB.  Expected = 10 dB."),
        QStringLiteral(
            "       Port 1 Attenuation stage: 10 mean 3 GHz level =  4.95 dB.  Expected = 5 dB."),
        QStringLiteral(
            "       Port 1 Attenuation stage: 15 mean 3 GHz level =  0 dB.  Expected = 0 dB."),
        QStringLiteral(
            "       Port 1 Attenuation stage: 20 mean 3 GHz level = -5.08 dB.  Expected = -5 dB."),
        QStringLiteral(
            "       Port 1 Attenuation stage: 25 mean 3 GHz level = -9.93 dB.  Expected = -10 dB."),
        QStringLiteral("       Port 1 Attenuation stage: 30 mean 3 GHz level = -15.16 dB.  "
                       "Expected = -15 dB."),
        QStringLiteral("       Port 1 Attenuation stage: 35 mean 3 GHz level = -19.71 dB.  "
                       "Expected = -20 dB."),
    };
    EXPECT_EQ(lines(testSection(f)), lines(port1 + expectedLog(2, kHealthy, false)));
    const QStringList csv1 = {
        QStringLiteral("Port 1 Atten stage: 0 mean 2 GHz error =  .1000004dB. "),
        QStringLiteral("Port 1 Atten stage: 5 mean 2 GHz error =  .02999973dB. "),
        QStringLiteral("Port 1 Atten stage: 10 mean 2 GHz error = -.05000019dB. "),
        QStringLiteral("Port 1 Atten stage: 15 mean 2 GHz error =  0dB. "),
        QStringLiteral("Port 1 Atten stage: 20 mean 2 GHz error = -.07999992dB. "),
        QStringLiteral("Port 1 Atten stage: 25 mean 2 GHz error =  .06999969dB. "),
        QStringLiteral("Port 1 Atten stage: 30 mean 2 GHz error = -.1599998dB. "),
        QStringLiteral("Port 1 Atten stage: 35 mean 2 GHz error =  .2900009dB. "),
    };
    EXPECT_EQ(lines(csvMeasurements(f)), lines(csv1 + expectedCsv(2, kHealthy)));
    EXPECT_FALSE(f.session->AnyFail);
    // The reference stage first, then every stage, on the one register of ports 1 and 2.
    EXPECT_EQ(lines(f.journalWith(QStringLiteral("DIAG:POKE"))),
              lines(pokes(QStringLiteral("66596")) + pokes(QStringLiteral("66596"))));
}

// Ports 3 and 4 write a different register address from ports 1 and 2.
TEST(SourceAttenuatorTest, EachPairOfPortsWritesItsOwnRegister) {
    SessionFixture f(R"({"ports":4,"maxFrequency":26.5e9,"options":"010,104"})");
    f.startUp();
    const auto cells = runPorts(f, RunSourceAttenuatorTest, {1, 2, 3, 4});

    EXPECT_EQ(cells, (std::vector{CellState::PendingPass, CellState::PendingPass,
                                  CellState::PendingPass, CellState::Pass}));
    EXPECT_EQ(lines(f.journalWith(QStringLiteral("DIAG:POKE"))),
              lines(pokes(QStringLiteral("66596")) + pokes(QStringLiteral("66596")) +
                    pokes(QStringLiteral("16843812")) + pokes(QStringLiteral("16843812"))));
    // The simulated attenuator moves only when its own register is written,
    // so ports 3 and 4 read the same levels as ports 1 and 2.
    EXPECT_EQ(lines(testSection(f)),
              lines(expectedLog(1, kHealthy, false) + expectedLog(2, kHealthy, false) +
                    expectedLog(3, kHealthy, false) + expectedLog(4, kHealthy, false)));
    EXPECT_EQ(lines(csvMeasurements(f)),
              lines(expectedCsv(1, kHealthy) + expectedCsv(2, kHealthy) + expectedCsv(3, kHealthy) +
                    expectedCsv(4, kHealthy)));
}

// profile sets the per-stage attenuator errors; stages holds the expected text and verdict at port
// 2.
struct LimitCase {
    const char* name;
    const char* profile;
    const char* commandLine;
    Stages stages;
};

void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }

class SourceAttenuatorLimits : public ::testing::TestWithParam<LimitCase> {};

// Runs port 2 alone; the cell after it must match the table's verdicts.
TEST_P(SourceAttenuatorLimits, JudgesEachStageAgainstItsLimit) {
    const LimitCase& c = GetParam();
    SessionFixture f(c.profile);
    f.startUp(QLatin1String(c.commandLine));
    const auto cells = runPorts(f, RunSourceAttenuatorTest, {2});

    // The step fails when any one stage fails.
    const bool anyFail =
        std::any_of(c.stages.begin(), c.stages.end(), [](const Stage& st) { return !st.pass; });
    EXPECT_EQ(cells.back(), anyFail ? CellState::Fail : CellState::Pass);
    EXPECT_EQ(f.session->AnyFail, anyFail);
    // The limit text is expected only when the command line holds SPECS.
    EXPECT_EQ(lines(testSection(f)),
              lines(expectedLog(2, c.stages,
                                QLatin1String(c.commandLine).contains(QLatin1String("SPECS")))));
    EXPECT_EQ(lines(csvMeasurements(f)), lines(expectedCsv(2, c.stages)));
}

// In Edges the 15 dB stage's error is 0, so each level is its expected value plus its error. Stage
// 20 gives -5 - 1.5 = -6.5, onto its limit, and stage 30 gives -15 + 1.51 = -13.49, over it.
// Errors print with the digits single precision leaves, as .02000046 for 0.02.
INSTANTIATE_TEST_SUITE_P(
    Stages, SourceAttenuatorLimits,
    ::testing::Values(
        // 1.49 inside, -1.5 onto and 1.51 over the 1.5 dB limit; 2.01 over
        // the 35 dB stage's 2 dB.
        LimitCase{"Edges",
                  R"({"attenuatorErrors":[0.02,-0.3,0.49,0,-1.5,1.49,1.51,2.01]})",
                  "/SPECS",
                  {{{" 15.02", " .02000046", true},
                    {" 9.7", "-.3000002", true},
                    {" 5.49", " .4899998", true},
                    {" 0", " 0", true},
                    {"-6.5", "-1.5", true},
                    {"-8.51", " 1.49", true},
                    {"-13.49", " 1.51", false},
                    {"-17.99", " 2.01", false}}}},
        // The same 1.8 dB fails at 30 dB and passes at 35 dB. WideLimits
        // leaves the attenuator's limits alone.
        LimitCase{"WiderLastStage",
                  R"({"attenuatorErrors":[0,0,0,0,0,0,1.8,1.8]})",
                  "/SPECS /WIDE",
                  {{{" 15", " 0", true},
                    {" 10", " 0", true},
                    {" 5", " 0", true},
                    {" 0", " 0", true},
                    {"-5", " 0", true},
                    {"-10", " 0", true},
                    {"-13.2", " 1.799999", false},
                    {"-18.2", " 1.799999", true}}}},
        // Levels are relative to the 15 dB stage: an error common to all
        // stages cancels, and 2 dB at 35 dB is onto its limit.
        LimitCase{"RelativeToFifteenDb",
                  R"({"attenuatorErrors":[0.7,0.5,0.5,0.5,0.5,0.5,0.5,2.5]})",
                  "",
                  {{{" 15.2", " .1999998", true},
                    {" 10", " 0", true},
                    {" 5", " 0", true},
                    {" 0", " 0", true},
                    {"-5", " 0", true},
                    {"-10", " 0", true},
                    {"-15", " 0", true},
                    {"-18", " 2", true}}}}),
    [](const ::testing::TestParamInfo<LimitCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace marlix::testing
