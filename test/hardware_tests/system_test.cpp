/*
 * Checks the System test, which takes one set of node readings from the simulated analyzer and
 * judges each of 24 nodes against its limit in the node limit table. `AbusProfile` and
 * `WithReading` build the analyzer reply from `kNominal` with at most one value changed. `RunWith`
 * runs the test once and returns the log lines after the banner, together with the cell state and
 * the failure flag. By default the log holds only failure lines, or the summary line when all
 * pass; "/SPECS" appends limits to failure lines; "/ADC" lists every node with its limits. The
 * cases cover limit edges, parsing of the reply, and short or empty replies.
 */
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include "app/session.h"
#include "support/session_fixture.h"
#include "hardware_tests/log_sections.h"
#include "hardware_tests/node_limits.h"
#include "hardware_tests/result_recording.h"

namespace marlix::testing {
namespace {

// A reading well inside the limits for every node, in reply order.
const QStringList kNominal = {
    "32768", "1.5", "49170", "1.8", "12", "1.55", "40", "0.55", "1.2", "40", "22.5", "15",
    "-4.2", "5.4", "-6.5", "-15", "1.2", "3.3", "24.5", "16.3", "-5.1", "6.2", "-7.5", "-16.4"};

// The profile's "abus" value is the reply the node readings are parsed from, in the same
// comma-separated form as `kNominal`.
QByteArray AbusProfile(const QString& reply) {
    return QJsonDocument(QJsonObject{{"abus", reply}}).toJson();
}

// `node` indexes `kNominal` and the limit table alike, so index 12 is the -4.2VA supply in both.
// Only that one value differs from the nominal reply.
QString WithReading(int node, const QString& value) {
    QStringList values = kNominal;
    values[node] = value;
    return values.join(QLatin1Char(','));
}

struct SystemRun {
    QStringList body;  // log lines after the banner
    // State of the first results cell after the run, the one the System test closes.
    CellState cell;
    bool anyFail;
};

// The files are opened before the run and read only after `closeFiles`, so the returned lines
// cover the whole run.
SystemRun RunWith(const QByteArray& profile, const QString& commandLine = {}) {
    SessionFixture f(profile);
    f.startUp(commandLine);
    f.openFiles();
    RunSystemTest(*f.session);
    f.closeFiles();
    QStringList body = LogBody(f.logLines());
    // The first three body lines must be the banner. EXPECT rather than ASSERT lets the rest of
    // the body still be checked after a banner mismatch.
    EXPECT_EQ(body.mid(0, 3), Banner(QStringLiteral("System")));
    EXPECT_EQ(CsvBody(f.csvLines()), QStringList()) << "the System test writes no CSV line";
    // `body.mid(3)` drops the banner, so tests compare only the node and summary lines.
    return {body.mid(3), f.window.state().cells[0], f.session->AnyFail};
}

// The summary line exactly as logged, seven-space indent included; it also appears without the
// indent as a prompt.
const QString kAllPassed = QStringLiteral("       All node voltage tests passed.");

// Checks named entries at the first, the middle and the last index. The loop checks that every
// entry has Low strictly below High, so a table read with its bounds swapped fails here.
TEST(SystemTest, LimitTableReadsHighBeforeLow) {
    const NodeLimitTable t = LoadNodeLimits();
    EXPECT_EQ(t[0].Name, "Ground");
    EXPECT_EQ(t[0].Low, 32750.0f);
    EXPECT_EQ(t[0].High, 32800.0f);
    EXPECT_EQ(t[12].Name, "-4.2VA supply");
    EXPECT_EQ(t[12].Low, -4.4f);
    EXPECT_EQ(t[12].High, -4.0f);
    EXPECT_EQ(t[23].Name, "-16.4VA supply");
    EXPECT_EQ(t[23].Low, -17.2f);
    EXPECT_EQ(t[23].High, -15.8f);
    for (const NodeLimit& n : t) EXPECT_LT(n.Low, n.High) << n.Name.toStdString();
}

TEST(SystemTest, HealthyAnalyzerLogsOnlyTheSummaryAndSetsUpAtTwoGigahertzCw) {
    SessionFixture f;
    f.startUp();
    f.openFiles();
    // The preset count is taken after start-up, so the check below sees exactly one preset added
    // by the run.
    const int presets = f.journalWith("App.Preset()").size();
    PromptRecorder shown(f.window);
    RunSystemTest(*f.session);
    f.closeFiles();

    EXPECT_EQ(shown.prompts, (QStringList{"Checking System", "All node voltage tests passed."}));
    EXPECT_EQ(LogBody(f.logLines()), Banner("System") + QStringList{kAllPassed});
    EXPECT_EQ(f.window.state().cells[0], CellState::Pass);
    EXPECT_FALSE(f.session->AnyFail);
    EXPECT_EQ(f.journalWith("App.Preset()").size(), presets + 1);

    // After the preset, on the channel already held: CW at 2 GHz, one sweep,
    // then the query.
    const QStringList journal = f.analyzer->journal();
    // Everything after the last preset is the System test's own setup and query.
    const QStringList tail = journal.mid(journal.lastIndexOf("App.Preset()") + 1);
    // Guards the four indexed checks that follow.
    ASSERT_GE(tail.size(), 4);
    EXPECT_EQ(tail[0], "Channel.SetSweepType(3)");
    EXPECT_EQ(tail[1], "Channel.SetCwFrequency(2000000000)");
    EXPECT_EQ(tail[2], "Channel.TriggerSingleSweep(true)");
    EXPECT_TRUE(tail[3].startsWith("Parser.Execute(\"DIAG:abus? 1\") -> ")) << tail[3].toStdString();
    // No active-channel lookup follows the preset, so the setup goes to a channel fetched earlier.
    EXPECT_TRUE(tail.filter("App.GetActiveChannel").isEmpty());
    // The sweep has 100 ms to settle before the readings are taken, and the
    // pass line and the closed cell add their pacing.
    EXPECT_GE(f.clock.totalWaitedMs(), 100 + 200 + 400);
}

// Every node gets one line with its reading and "Limit = low to high". Bounds are written without
// trailing zeros, as in "-4.4 to -4". The summary comes last when all pass.
TEST(SystemTest, AdcModeReportsEveryNodeWithItsLimits) {
    const SystemRun run = RunWith(AbusProfile(kNominal.join(',')), "/ADC");
    const QStringList expected = {
        "       Node Ground: 32768       Limit = 32750 to 32800",
        "       Node TCVCXO_TUNE: 1.5       Limit = 1 to 2",
        "       Node +5V Reference: 49170       Limit = 49000 to 49350",
        "       Node +1.8VD supply: 1.8       Limit = 1.7 to 1.9",
        "       Node +12V_PXI supply: 12       Limit = 11.5 to 12.1",
        "       Node +12V_PXI current: 1.55       Limit = 1.4 to 1.7",
        "       Node Carrier Temp Deg C: 40       Limit = 10 to 70",
        "       Node +3.3V_PXI current: 0.55       Limit = 0.3 to 0.8",
        "       Node +1.2VD supply: 1.2       Limit = 1.1 to 1.3",
        "       Node RF bd Temp Deg C: 40       Limit = 10 to 70",
        "       Node +22.5VA supply: 22.5       Limit = 21 to 24",
        "       Node +15VA supply: 15       Limit = 14.5 to 15.5",
        "       Node -4.2VA supply: -4.2       Limit = -4.4 to -4",
        "       Node +5.4VA supply: 5.4       Limit = 5.2 to 5.6",
        "       Node -6.5VA supply: -6.5       Limit = -6.9 to -6.1",
        "       Node -15VA supply: -15       Limit = -15.5 to -14.5",
        "       Node +1.2VA_GTP supply: 1.2       Limit = 1.1 to 1.3",
        "       Node +3.3VD supply: 3.3       Limit = 3.1 to 3.4",
        "       Node +24.5VA supply: 24.5       Limit = 23.5 to 25.5",
        "       Node +16.3VA supply: 16.3       Limit = 15.7 to 16.9",
        "       Node -5.1VA supply: -5.1       Limit = -5.3 to -4.9",
        "       Node +6.2VA supply: 6.2       Limit = 5.9 to 6.5",
        "       Node -7.5VA supply: -7.5       Limit = -7.8 to -7.2",
        "       Node -16.4VA supply: -16.4       Limit = -17.2 to -15.8",
        kAllPassed,
    };
    EXPECT_EQ(run.body, expected);
    EXPECT_EQ(run.cell, CellState::Pass);
}

// One node's reading against its limits, in each reporting mode.
struct NodeCase {
    const char* name;
    int node;
    QString reading;
    const char* commandLine;
    QStringList body;
};
// Lets gtest name a failing parameter by `name`.
void PrintTo(const NodeCase& c, std::ostream* os) { *os << c.name; }

class SystemNodeTest : public ::testing::TestWithParam<NodeCase> {};

// A case is a failure exactly when its expected body has a "===>>> " line. The cell state and
// `anyFail` must both follow that verdict.
TEST_P(SystemNodeTest, JudgesAndReportsTheNode) {
    const NodeCase& c = GetParam();
    const SystemRun run = RunWith(AbusProfile(WithReading(c.node, c.reading)), c.commandLine);
    EXPECT_EQ(run.body, c.body);
    const bool failed = !c.body.filter("===>>> ").isEmpty();
    EXPECT_EQ(run.cell, failed ? CellState::Fail : CellState::Pass);
    EXPECT_EQ(run.anyFail, failed);
}

// Node 3 runs from 1.7 to 1.9 and node 12 from -4.4 to -4.0, and a reading on either bound passes.
// Node 0 fails at 32749.99, just under 32750. "n/a" is read and shown as 0, outside node 1's range
// of 1 to 2. " 1.25V" is read as its leading number 1.25 and passes.
INSTANTIATE_TEST_SUITE_P(
    Limits, SystemNodeTest,
    ::testing::Values(
        NodeCase{"OntoHigh", 3, "1.9", "", {kAllPassed}},
        NodeCase{"JustInsideHigh", 3, "1.8999999", "", {kAllPassed}},
        // Judged in single precision: a hair above the limit that rounds onto it.
        NodeCase{"RoundsOntoHigh", 3, "1.90000001", "", {kAllPassed}},
        NodeCase{"OverHigh", 3, "1.9000001", "",
                 {"===>>> Out of tolerance for node +1.8VD supply: 1.9000001"}},
        NodeCase{"OntoNegativeLow", 12, "-4.4", "", {kAllPassed}},
        NodeCase{"UnderNegativeLow", 12, "-4.41", "",
                 {"===>>> Out of tolerance for node -4.2VA supply: -4.41"}},
        NodeCase{"UnderLowShowingLimits", 12, "-4.41", "/SPECS",
                 {"===>>> Out of tolerance for node -4.2VA supply: -4.41       Limit = -4.4 to -4"}},
        NodeCase{"OntoCountLow", 0, "32750", "", {kAllPassed}},
        NodeCase{"UnderCountLow", 0, "32749.99", "",
                 {"===>>> Out of tolerance for node Ground: 32749.99"}},
        NodeCase{"NotANumberIsZero", 1, "n/a", "",
                 {"===>>> Out of tolerance for node TCVCXO_TUNE: 0"}},
        NodeCase{"LeadingNumberOfAReading", 1, " 1.25V", "", {kAllPassed}}),
    [](const auto& info) { return std::string(info.param.name); });

// In "/ADC" mode a failing node keeps its place in the list, 12 here. It swaps the seven-space
// indent for "===>>> " and drops the "Out of tolerance" wording. The summary is left out, so 24
// lines remain.
TEST(SystemTest, AdcModeFailureLineCarriesPrefixAndLimitsAndSuppressesTheSummary) {
    const SystemRun run = RunWith(AbusProfile(WithReading(12, "-4.41")), "/ADC");
    ASSERT_EQ(run.body.size(), 24);
    EXPECT_EQ(run.body[11], "       Node +15VA supply: 15       Limit = 14.5 to 15.5");
    EXPECT_EQ(run.body[12], "===>>> Node -4.2VA supply: -4.41       Limit = -4.4 to -4");
    EXPECT_EQ(run.body[13], "       Node +5.4VA supply: 5.4       Limit = 5.2 to 5.6");
    EXPECT_EQ(run.body.filter("===>>> ").size(), 1);
    EXPECT_EQ(run.body.filter("All node voltage").size(), 0);
    EXPECT_EQ(run.cell, CellState::Fail);
}

// The reading is shown as received, all fifteen significant digits, even though the judgement runs
// in single precision.
TEST(SystemTest, FifteenDigitReadingIsShownInFull) {
    const SystemRun run = RunWith(AbusProfile(WithReading(17, "3.14159265358979")), "/ADC");
    ASSERT_EQ(run.body.size(), 25);
    EXPECT_EQ(run.body[17], "       Node +3.3VD supply: 3.14159265358979       Limit = 3.1 to 3.4");
}

// The values are changed in reverse order, node 21 before node 4, yet the failure lines follow
// node order.
TEST(SystemTest, SeveralFailuresAreReportedInNodeOrder) {
    QStringList values = kNominal;
    values[21] = "7";
    values[4] = "11.4";
    const SystemRun run = RunWith(AbusProfile(values.join(',')));
    EXPECT_EQ(run.body, (QStringList{"===>>> Out of tolerance for node +12V_PXI supply: 11.4",
                                     "===>>> Out of tolerance for node +6.2VA supply: 7"}));
    EXPECT_EQ(run.cell, CellState::Fail);
}

// Quotes around values are stripped, the two values beyond the 24th are ignored, and the trailing
// newline does not reach the last reading.
TEST(SystemTest, QuotedValuesAndExtraValuesAndLineEndAreRead) {
    QStringList quoted;
    for (const QString& v : kNominal) quoted << "\"" + v + "\"";
    quoted << "\"99999\"" << "junk";
    const SystemRun run = RunWith(AbusProfile(quoted.join(',') + "\n"), "/ADC");
    ASSERT_EQ(run.body.size(), 25);
    EXPECT_EQ(run.body[0], "       Node Ground: 32768       Limit = 32750 to 32800");
    EXPECT_EQ(run.body[23], "       Node -16.4VA supply: -16.4       Limit = -17.2 to -15.8");
    EXPECT_EQ(run.body[24], kAllPassed);
}

// A reply of 22 values leaves nodes 22 and 23 without readings. Each of them fails with "no
// reading" in place of a number, and the limit is appended under "/SPECS".
TEST(SystemTest, MissingReadingsFailAsNoReading) {
    const QString shortReply = kNominal.mid(0, 22).join(',');
    const SystemRun plain = RunWith(AbusProfile(shortReply), "/SPECS");
    EXPECT_EQ(plain.body,
              (QStringList{"===>>> Out of tolerance for node -7.5VA supply: no reading"
                           "       Limit = -7.8 to -7.2",
                           "===>>> Out of tolerance for node -16.4VA supply: no reading"
                           "       Limit = -17.2 to -15.8"}));
    EXPECT_EQ(plain.cell, CellState::Fail);
    EXPECT_TRUE(plain.anyFail);

    const SystemRun adc = RunWith(AbusProfile(shortReply), "/ADC");
    ASSERT_EQ(adc.body.size(), 24);
    EXPECT_EQ(adc.body[21], "       Node +6.2VA supply: 6.2       Limit = 5.9 to 6.5");
    EXPECT_EQ(adc.body[22], "===>>> Node -7.5VA supply: no reading       Limit = -7.8 to -7.2");
    EXPECT_EQ(adc.body[23], "===>>> Node -16.4VA supply: no reading       Limit = -17.2 to -15.8");

    // An empty reply is one empty reading (0) and 23 missing ones.
    const SystemRun empty = RunWith(AbusProfile(""));
    // Splitting "" gives one empty value, which is read as 0 and fails Ground. Nodes 1 to 23
    // report no reading, so there are 24 failure lines and no summary.
    ASSERT_EQ(empty.body.size(), 24);
    EXPECT_EQ(empty.body[0], "===>>> Out of tolerance for node Ground: 0");
    EXPECT_EQ(empty.body[1], "===>>> Out of tolerance for node TCVCXO_TUNE: no reading");
}

}  // namespace
}  // namespace marlix::testing
