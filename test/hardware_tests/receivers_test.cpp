/*
 * Checks the Receivers step, which for each port judges a reference receiver and a test receiver
 * on pk-pk flatness and mean error. On analyzers above 21 GHz it adds an upper-range pk-pk line
 * for the test receiver. The Ports helper keeps one SessionFixture with its files open across
 * runs, sets CurrentPort and PortPair before each RunReceiversTest, and reads the log body and CSV
 * once on close. Parameterised cases probe each limit at port 1. Other tests check the analyzer
 * settings, the four-port flow of the fourth status cell, a failure carried across ports, and full
 * passes on healthy profiles.
 */
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include "app/session.h"
#include "support/session_fixture.h"
#include "hardware_tests/log_sections.h"
#include "hardware_tests/result_recording.h"

namespace marlix::testing {
namespace {

// flatness26 is the upper-range pk-pk figure; its default of 1 dB stays under that line's 12 dB
// limit.
QJsonObject Receiver(double level, double flatness, double flatness26 = 1.0) {
    return {{"level", level}, {"flatness", flatness}, {"flatness26", flatness26}};
}

// Runs the Receivers test for ports 1 to `lastPort` in one pair of files.
struct Ports {
    // Starts the session and opens the files but runs nothing; call run for each port, then close
    // once.
    explicit Ports(const QJsonObject& profile, const QString& commandLine = {})
        : f(QJsonDocument(profile).toJson()) {
        f.startUp(commandLine);
        f.openFiles();
    }
    void run(int port) {
        // PortPair groups ports two by two: ports 1 and 2 give 1, ports 3 and 4 give 2.
        f.session->CurrentPort = static_cast<qint16>(port);
        f.session->PortPair = static_cast<qint16>((port - 1) / 2 + 1);
        RunReceiversTest(*f.session);
    }
    // body and csv stay empty until close. close must follow the last run, since it closes the
    // files before reading them.
    void close() {
        f.closeFiles();
        body = LogBody(f.logLines());
        csv = CsvBody(f.csvLines());
    }
    SessionFixture f;
    QStringList body, csv;
};

const QStringList kBanner = Banner(QStringLiteral("Receivers"));

struct PortOneCase {
    const char* name;
    QJsonObject profile;
    const char* commandLine;
    QStringList lines;
    QStringList csv;
};
void PrintTo(const PortOneCase& c, std::ostream* os) { *os << c.name; }

// The default maxFrequency of 9 GHz is below the 21 GHz threshold, so no upper-range line appears
// unless a case raises it.
QJsonObject TwoPort(const QJsonObject& r1, const QJsonObject& a, double sourcePower = -5,
                    double maxFrequency = 9e9) {
    return {{"sourcePower", sourcePower},
            {"maxFrequency", maxFrequency},
            {"receivers", QJsonObject{{"R1", r1}, {"A", a}}}};
}

// These give the baseline lines below: a level of -0.4 dB is a mean error of .4, shown with a
// blank for the sign and no leading zero.
const QJsonObject kR1 = Receiver(-0.4, 0.35);
const QJsonObject kA = Receiver(-1.2, 1.5, 3.25);
// Each expected line ends in ". "; with /SPECS the limit text follows it.
const QString kR1Pk = "       R1 pk-pk level =  .35 dB. ";
const QString kR1Mean = "       R1 Mean error =  .4 dB. ";
const QString kAPk = "       Receiver A pk-pk level =  1.5 dB. ";
const QString kAMean = "       Receiver A Mean error =  1.2 dB. ";
const QStringList kCsv = {"Receiver R1 pk-pk level,  .35", "Receiver R1 Mean error,  .4",
                          "Receiver A pk-pk level,  1.5", "Receiver A Mean error,  1.2"};

class ReceiversPortOneTest : public ::testing::TestWithParam<PortOneCase> {};

TEST_P(ReceiversPortOneTest, ReportsBothReceiversOfThePort) {
    const PortOneCase& c = GetParam();
    Ports p(c.profile, c.commandLine);
    p.run(1);
    // Read before close, so it reflects the cell right after this port's run.
    const CellState cell = p.f.window.state().cells[3];
    p.close();

    EXPECT_EQ(p.body, kBanner + c.lines);
    EXPECT_EQ(p.csv, c.csv);
    // A case fails if any of its lines carries the failure marker.
    const bool failed = !c.lines.filter("===>>> ").isEmpty();
    // Port 1 of two does not close the cell.
    EXPECT_EQ(cell, failed ? CellState::Fail : CellState::PendingPass);
    EXPECT_EQ(p.f.session->AnyFail, failed);
}

// The limits these cases show are R1 pk-pk 7 dB, receiver A pk-pk 8 dB, mean error 2 dB (or 4 dB
// with /WIDE) and upper-range pk-pk 12 dB. The mean error is judged on its size, so levels of -2
// and +2 both read 2 and pass onto the limit, while -2.01 fails. /WIDE leaves both pk-pk limits at
// 7 and 8. An upper-range line appears only when maxFrequency is above 21 GHz.
INSTANTIATE_TEST_SUITE_P(
    Limits, ReceiversPortOneTest,
    ::testing::Values(
        PortOneCase{"Nominal", TwoPort(kR1, kA), "", {kR1Pk, kR1Mean, kAPk, kAMean}, kCsv},
        PortOneCase{"LimitsShown",
                    TwoPort(kR1, kA),
                    "/SPECS",
                    {"       R1 pk-pk level =  .35 dB.        Limit = 7",
                     "       R1 Mean error =  .4 dB.        Limit = 2",
                     "       Receiver A pk-pk level =  1.5 dB.        Limit = 8",
                     "       Receiver A Mean error =  1.2 dB.        Limit = 2"},
                    kCsv},
        PortOneCase{"ReferencePkOntoLimit",
                    TwoPort(Receiver(-0.4, 7), kA),
                    "",
                    {"       R1 pk-pk level =  7 dB. ", kR1Mean, kAPk, kAMean},
                    {"Receiver R1 pk-pk level,  7", kCsv[1], kCsv[2], kCsv[3]}},
        PortOneCase{"ReferencePkOverLimit",
                    TwoPort(Receiver(-0.4, 7.01), kA),
                    "",
                    {"===>>> R1 pk-pk level =  7.01 dB. ", kR1Mean, kAPk, kAMean},
                    {"Receiver R1 pk-pk level,  7.01", kCsv[1], kCsv[2], kCsv[3]}},
        // Wide limits widen only the mean error.
        PortOneCase{"ReferencePkOverLimitWide",
                    TwoPort(Receiver(-0.4, 7.5), kA),
                    "/WIDE /SPECS",
                    {"===>>> R1 pk-pk level =  7.5 dB.        Limit = 7",
                     "       R1 Mean error =  .4 dB.        Limit = 4",
                     "       Receiver A pk-pk level =  1.5 dB.        Limit = 8",
                     "       Receiver A Mean error =  1.2 dB.        Limit = 4"},
                    {"Receiver R1 pk-pk level,  7.5", kCsv[1], kCsv[2], kCsv[3]}},
        PortOneCase{"TestPkOntoLimit",
                    TwoPort(kR1, Receiver(-1.2, 8)),
                    "",
                    {kR1Pk, kR1Mean, "       Receiver A pk-pk level =  8 dB. ", kAMean},
                    {kCsv[0], kCsv[1], "Receiver A pk-pk level,  8", kCsv[3]}},
        PortOneCase{"TestPkOverLimit",
                    TwoPort(kR1, Receiver(-1.2, 8.01)),
                    "",
                    {kR1Pk, kR1Mean, "===>>> Receiver A pk-pk level =  8.01 dB. ", kAMean},
                    {kCsv[0], kCsv[1], "Receiver A pk-pk level,  8.01", kCsv[3]}},
        PortOneCase{"MeanBelowOntoLimit",
                    TwoPort(kR1, Receiver(-2, 1.5)),
                    "",
                    {kR1Pk, kR1Mean, kAPk, "       Receiver A Mean error =  2 dB. "},
                    {kCsv[0], kCsv[1], kCsv[2], "Receiver A Mean error,  2"}},
        PortOneCase{"MeanAboveOntoLimit",
                    TwoPort(kR1, Receiver(2, 1.5)),
                    "",
                    {kR1Pk, kR1Mean, kAPk, "       Receiver A Mean error =  2 dB. "},
                    {kCsv[0], kCsv[1], kCsv[2], "Receiver A Mean error,  2"}},
        PortOneCase{"MeanOverLimit",
                    TwoPort(kR1, Receiver(-2.01, 1.5)),
                    "",
                    {kR1Pk, kR1Mean, kAPk, "===>>> Receiver A Mean error =  2.01 dB. "},
                    {kCsv[0], kCsv[1], kCsv[2], "Receiver A Mean error,  2.01"}},
        PortOneCase{"MeanThreeWithWideLimits",
                    TwoPort(Receiver(-3, 0.35), kA),
                    "/WIDE /SPECS",
                    {"       R1 pk-pk level =  .35 dB.        Limit = 7",
                     "       R1 Mean error =  3 dB.        Limit = 4",
                     "       Receiver A pk-pk level =  1.5 dB.        Limit = 8",
                     "       Receiver A Mean error =  1.2 dB.        Limit = 4"},
                    {kCsv[0], "Receiver R1 Mean error,  3", kCsv[2], kCsv[3]}},
        PortOneCase{"MeanOverWideLimit",
                    TwoPort(Receiver(-4.01, 0.35), kA),
                    "/WIDE",
                    {kR1Pk, "===>>> R1 Mean error =  4.01 dB. ", kAPk, kAMean},
                    {kCsv[0], "Receiver R1 Mean error,  4.01", kCsv[2], kCsv[3]}},
        // The error is judged unrounded, in single precision: 2.00000001 is
        // 2 as a float and passes ...
        PortOneCase{"MeanErrorEqualAsSingle",
                    TwoPort(Receiver(-2.00000001, 0.35), kA, -4.99999999),
                    "",
                    {kR1Pk, "       R1 Mean error =  2 dB. ", kAPk, kAMean},
                    {kCsv[0], "Receiver R1 Mean error,  2", kCsv[2], kCsv[3]}},
        // ... while 2.0001 fails although it is shown as 2.
        PortOneCase{"MeanErrorJustOverShownRounded",
                    TwoPort(Receiver(-2.0001, 0.35), kA, -4.9999),
                    "",
                    {kR1Pk, "===>>> R1 Mean error =  2 dB. ", kAPk, kAMean},
                    {kCsv[0], "Receiver R1 Mean error,  2", kCsv[2], kCsv[3]}},
        // -6.3 has no exact single-precision value; an error that reads 2
        // against a limit of 2 must not fail on that.
        PortOneCase{"MeanErrorOntoLimitFromDecimals",
                    TwoPort(Receiver(-2.0, 0.35), kA, -4.3),
                    "",
                    {kR1Pk, "       R1 Mean error =  2 dB. ", kAPk, kAMean},
                    {kCsv[0], "Receiver R1 Mean error,  2", kCsv[2], kCsv[3]}},
        // Exactly 21 GHz gets no upper-range line.
        PortOneCase{"TwentyOneGigahertz", TwoPort(kR1, kA, -5, 21e9), "",
                    {kR1Pk, kR1Mean, kAPk, kAMean}, kCsv},
        PortOneCase{"UpperRangeOntoLimit",
                    TwoPort(kR1, Receiver(-1.2, 1.5, 12), -5, 26.5e9),
                    "",
                    {kR1Pk, kR1Mean, kAPk, kAMean,
                     "       Receiver A pk-pk level to 26.5GHz =  12 dB. "},
                    kCsv + QStringList{"Receiver A pk-pk level to 26.5GHz,  12"}},
        PortOneCase{"UpperRangeOverLimitShown",
                    TwoPort(kR1, Receiver(-1.2, 1.5, 12.01), -5, 26.5e9),
                    "/SPECS /WIDE",
                    {"       R1 pk-pk level =  .35 dB.        Limit = 7",
                     "       R1 Mean error =  .4 dB.        Limit = 4",
                     "       Receiver A pk-pk level =  1.5 dB.        Limit = 8",
                     "       Receiver A Mean error =  1.2 dB.        Limit = 4",
                     "===>>> Receiver A pk-pk level to 26.5GHz =  12.01 dB.        Limit = 12"},
                    kCsv + QStringList{"Receiver A pk-pk level to 26.5GHz,  12.01"}},
        // The label names 26.5 GHz whatever the top of the range.
        PortOneCase{"UpperRangeLabelFixed",
                    TwoPort(kR1, kA, -5, 21.5e9),
                    "",
                    {kR1Pk, kR1Mean, kAPk, kAMean,
                     "       Receiver A pk-pk level to 26.5GHz =  3.25 dB. "},
                    kCsv + QStringList{"Receiver A pk-pk level to 26.5GHz,  3.25"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The journal lines from the test's preset on, without the value queries.
QStringList SettingsAfterPreset(const SessionFixture& f) {
    // Lines containing " -> " are queries that returned a value, and GetActive lines are lookups.
    // Dropping both leaves only settings and sweep triggers.
    const QStringList journal = f.analyzer->journal();
    // With no preset in the journal, lastIndexOf returns -1 and the whole journal is scanned.
    QStringList tail = journal.mid(journal.lastIndexOf("App.Preset()") + 1);
    QStringList settings;
    for (const QString& line : tail)
        if (!line.contains(" -> ") && !line.startsWith("App.GetActive")) settings << line;
    return settings;
}

// At 26.5 GHz the step first stops the sweep at 20 GHz for both receivers. It then sweeps once
// more from 1 GHz to 26.5 GHz for the upper-range line.
TEST(ReceiversTest, SweepsUpToTwentyGigahertzThenTheUpperRange) {
    Ports p({{"maxFrequency", 26.5e9}});
    PromptRecorder shown(p.f.window);
    p.run(1);
    p.close();
    const QStringList checking = shown.prompts.filter(QRegularExpression("^Checking"));
    EXPECT_EQ(checking,
              (QStringList{"Checking R1 Receiver Response", "Checking A Receiver Response"}));
    // Two Checking prompts plus five others for this profile.
    EXPECT_EQ(shown.prompts.size(), 2 + 5);
    EXPECT_EQ(SettingsAfterPreset(p.f),
              (QStringList{"Channel.SetStopFrequency(20000000000)", "Channel.SetIfBandwidth(1000)",
                           "Channel.SetNumberOfPoints(401)", "Measurement.SetParameter(\"R1\", 1)",
                           "Channel.TriggerSingleSweep(true)",
                           "Measurement.SetParameter(\"A\", 1)", "Channel.TriggerSingleSweep(true)",
                           "Channel.SetStartFrequency(1000000000)",
                           "Channel.SetStopFrequency(26500000000)",
                           "Channel.TriggerSingleSweep(true)"}));
}

// With a 20 GHz analyzer no stop-frequency call appears and no upper-range sweep follows; port 2
// selects R2 and B on measurement 2.
TEST(ReceiversTest, StopFrequencyOfTwentyGigahertzIsKept) {
    Ports p({{"maxFrequency", 20e9}});
    p.run(2);
    p.close();
    EXPECT_EQ(SettingsAfterPreset(p.f),
              (QStringList{"Channel.SetIfBandwidth(1000)", "Channel.SetNumberOfPoints(401)",
                           "Measurement.SetParameter(\"R2\", 2)",
                           "Channel.TriggerSingleSweep(true)",
                           "Measurement.SetParameter(\"B\", 2)",
                           "Channel.TriggerSingleSweep(true)"}));
}

TEST(ReceiversTest, FourPortsWithUpperRangeCloseTheCellAtTheLastPort) {
    // Only R3 and C are overridden, so port 3's lines differ from the others and can be picked out
    // at their offset.
    Ports p({{"ports", 4},
             {"maxFrequency", 26.5e9},
             {"options", "010,104"},
             {"receivers", QJsonObject{{"R3", Receiver(0.25, 0.4)},
                                       {"C", Receiver(-0.75, 2.5, 6.5)}}}});
    // Captured after each run, since a later port changes cell 3 again.
    std::array<CellState, 4> cells{};
    for (int port = 1; port <= 4; ++port) {
        p.run(port);
        cells[port - 1] = p.f.window.state().cells[3];
    }
    p.close();

    EXPECT_EQ(cells, (std::array{CellState::PendingPass, CellState::PendingPass,
                                 CellState::PendingPass, CellState::Pass}));
    EXPECT_FALSE(p.f.session->AnyFail);
    // Each port writes its own three-line banner plus five report lines, so port 3's section
    // starts at index 16.
    ASSERT_EQ(p.body.size(), 4 * 8);
    const QStringList port3 = kBanner + QStringList{"       R3 pk-pk level =  .4 dB. ",
                                                    "       R3 Mean error =  .25 dB. ",
                                                    "       Receiver C pk-pk level =  2.5 dB. ",
                                                    "       Receiver C Mean error =  .75 dB. ",
                                                    "       Receiver C pk-pk level to 26.5GHz =  "
                                                    "6.5 dB. "};
    EXPECT_EQ(p.body.mid(16, 8), port3);
    for (int port = 0; port < 4; ++port) {
        EXPECT_EQ(p.body.mid(port * 8, 3), kBanner);
        for (const QString& line : p.body.mid(port * 8 + 3, 5))
            EXPECT_TRUE(line.startsWith("       ")) << line.toStdString();
    }
    // Five CSV lines per port, so port 3's lines start at index 10.
    ASSERT_EQ(p.csv.size(), 4 * 5);
    EXPECT_EQ(p.csv.mid(10, 5),
              (QStringList{"Receiver R3 pk-pk level,  .4", "Receiver R3 Mean error,  .25",
                           "Receiver C pk-pk level,  2.5", "Receiver C Mean error,  .75",
                           "Receiver C pk-pk level to 26.5GHz,  6.5"}));
    // Names are listed in port order, so i / 2 + 1 is the port: R1 and A on 1, R2 and B on 2, and
    // so on. Each is expected to be set exactly once.
    const QStringList names = {"R1", "A", "R2", "B", "R3", "C", "R4", "D"};
    for (int i = 0; i < names.size(); ++i) {
        EXPECT_EQ(p.f.journalWith("Measurement.SetParameter(\"" + names[i] + "\", " +
                                  QString::number(i / 2 + 1) + ")")
                      .size(),
                  1)
            << names[i].toStdString();
    }
}

TEST(ReceiversTest, FailureAtPortOneKeepsTheCellFailed) {
    // A pk-pk of 9 dB breaks the 8 dB limit at port 1 only.
    Ports p({{"receivers", QJsonObject{{"A", Receiver(-1.2, 9)}}}});
    p.run(1);
    p.run(2);
    p.close();
    EXPECT_EQ(p.f.window.state().cells[3], CellState::Fail);
    EXPECT_TRUE(p.f.session->AnyFail);
    // Without an upper range each port gives seven lines. Index 5 is port 1's receiver A pk-pk
    // line, and mid(7) is all of port 2.
    ASSERT_EQ(p.body.size(), 2 * 7);
    EXPECT_EQ(p.body[5], "===>>> Receiver A pk-pk level =  9 dB. ");
    EXPECT_TRUE(p.body.mid(7).filter("===>>> ").isEmpty());
}

// The four tests of this suite on healthy analyzers: every line passes.
class HealthyProfileTest : public ::testing::TestWithParam<const char*> {};

// Runs the System, Phase Lock, Receiver Cal and Receivers steps in order on one session, with
// Receivers run once per port, then checks that no line failed.
TEST_P(HealthyProfileTest, EveryLineOfTheFirstFourTestsPasses) {
    SessionFixture f(GetParam());
    f.startUp();
    f.openFiles();
    Session& s = *f.session;
    RunSystemTest(s);
    RunPhaseLockTest(s);
    RunReceiverCalTest(s);
    for (int port = 1; port <= s.info.NumPorts; ++port) {
        s.CurrentPort = static_cast<qint16>(port);
        s.PortPair = static_cast<qint16>((port - 1) / 2 + 1);
        RunReceiversTest(s);
    }
    f.closeFiles();

    // Strictly above 21 GHz, as the TwentyOneGigahertz case shows, each port gets a fifth receiver
    // line.
    const bool upperRange = s.info.MaxFrequency > 21e9;
    const int receiverLines = s.info.NumPorts * (upperRange ? 5 : 4);
    const QStringList body = LogBody(f.logLines());
    // Report lines start with the seven-blank pass indent or the failure marker, which leaves
    // banners and other text out.
    const QStringList reports = body.filter(QRegularExpression("^(       |===>>> )"));
    // One report line from each of the first three steps plus the receiver lines.
    EXPECT_EQ(reports.size(), 1 + 1 + 1 + receiverLines);
    for (const QString& line : reports) EXPECT_TRUE(line.startsWith("       ")) << line.toStdString();
    // One CSV line beyond the receiver lines.
    EXPECT_EQ(CsvBody(f.csvLines()).size(), 1 + receiverLines);
    for (int cell = 0; cell < 4; ++cell) EXPECT_EQ(f.window.state().cells[cell], CellState::Pass);
    EXPECT_FALSE(s.AnyFail);
}

// The empty profile takes the simulator's defaults; the second is the four-port analyzer with the
// upper range.
INSTANTIATE_TEST_SUITE_P(Profiles, HealthyProfileTest,
                         ::testing::Values("{}",
                                           R"({"ports":4,"maxFrequency":26.5e9,"options":"010,104"})"));

}  // namespace
}  // namespace marlix::testing
