/*
 * Tests how RunProgram drives a whole Operator's Check against the simulated analyzer in
 * SessionFixture, judged by exit status, log and CSV lines, the status file, archives in the
 * results folder, window state and the analyzer's call journal. Each test builds a Pass from a
 * JSON profile and queues operator actions with f.post, or ends the input, before calling run,
 * because the run reads them as it goes. Pass records every prompt text, message box title and
 * error description the window shows, so they can be checked after run returns. The exit statuses
 * used here are 0 for a pass, 1 for a failed pass, 2 for an analyzer error and 3 for a run stopped
 * early.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QSettings>

#include "app/program.h"
#include "app/session.h"
#include "support/session_fixture.h"

using namespace marlix;
using marlix::testing::SessionFixture;

namespace {

// Owns one fixture and connects three window signals to lists of its own; the lambdas capture
// this, so each Pass is used where it is built and never copied.
struct Pass {
    explicit Pass(const QByteArray& profile = "{}") : f(profile) {
        QObject::connect(&f.window, &WindowModel::promptShown, [this](const QString& t) { prompts << t; });
        QObject::connect(&f.window, &WindowModel::messageBoxShown,
                         [this](const MessageBox& b) { boxes << b.title; });
        QObject::connect(&f.window, &WindowModel::errorShown,
                         [this](const QString& d) { errors << d; });
    }
    // An empty command line is an operator run, which starts only when a Begin action has been
    // posted; "/AUTO" and similar start on their own.
    int run(const QString& cmd = {}) { return RunProgram(*f.session, cmd); }
    // Reads the disk on each call, so it lists the archives present at that moment: only regular
    // files matching Marlix_*.txt in the results folder, sorted by name.
    QStringList archives() const {
        return QDir(f.session->ResultsPath).entryList({"Marlix_*.txt"}, QDir::Files, QDir::Name);
    }
    // The final journal line, with any " -> result" suffix, as in "Limits.GetPortPowerLimit(4) ->
    // 0" below.
    QString lastCall() const { return f.analyzer->journal().last(); }

    SessionFixture f;
    QStringList prompts, boxes, errors;
};

// Full text of the port 2 prompt, so tests can compare whole strings or count how often it was
// shown.
const QString kPort2 = QStringLiteral("Connect Short or Open to Port 2\n\nPress 'Continue' when ready.");

}  // namespace

TEST(RunDriver, AutomaticPassArchivesTheLogAndEnds) {
    Pass r;
    EXPECT_EQ(r.run(QStringLiteral("/AUTO")), 0);
    const QStringList log = r.f.logLines();
    // Guards the first() and the mid(size - 3) below, which need enough lines.
    ASSERT_GE(log.size(), 10);
    EXPECT_EQ(log.first(), QStringLiteral("          Operator's Check Results"));
    EXPECT_EQ(log.mid(log.size() - 3),
              (QStringList{"", "======================", "[MARLIX RESULT] PASS"}));
    // The CSV ends with the same verdict as the log, written as a comma-separated pair.
    EXPECT_EQ(r.f.csvLines().last(), QStringLiteral("MARLIX RESULT, PASS"));
    EXPECT_EQ(r.f.fileLines("MarlixStatus.txt").mid(0, 2),
              (QStringList{"[STATUS] Finished", "[RESULT] PASS"}));
    // ASSERT rather than EXPECT, so first() below never runs on an empty list.
    ASSERT_EQ(r.archives().size(), 1);
    EXPECT_TRUE(r.archives().first().startsWith("Marlix_Dec 4__"));
    // The archive is a line-for-line copy of the log.
    EXPECT_EQ(r.f.fileLines(r.archives().first()), log);
    // An automatic run never asks the operator to connect port 2.
    EXPECT_FALSE(r.prompts.contains(kPort2));
    EXPECT_TRUE(r.boxes.isEmpty());
    EXPECT_EQ(r.lastCall(), QStringLiteral(R"(Window.SetWindowTitle("Last Marlix passed."))"));
}

TEST(RunDriver, StayingAutomaticRunMakesNoArchiveAndWaitsForTheOperator) {
    Pass r;
    // /AUTO1 stays in the window after its verdict; ending the input lets that wait return so run
    // can finish.
    r.f.endInput();
    EXPECT_EQ(r.run(QStringLiteral("/AUTO1")), 0);
    EXPECT_TRUE(r.archives().isEmpty());
    EXPECT_EQ(r.f.logLines().last(), QStringLiteral("[MARLIX RESULT] PASS"));
    EXPECT_EQ(r.lastCall(), QStringLiteral(R"(Window.SetWindowTitle("Last Marlix passed."))"));
}

TEST(RunDriver, OperatorPassPromptsForPort2AndShowsTheVerdict) {
    Pass r;
    // Begin starts the pass and Continue answers the single port 2 prompt; ending the input then
    // ends the idle wait after the verdict.
    r.f.post(ActionKind::Begin);
    r.f.post(ActionKind::Continue);
    r.f.endInput();
    EXPECT_EQ(r.run(), 0);
    EXPECT_EQ(r.prompts.count(kPort2), 1);
    EXPECT_EQ(r.prompts.last(), QStringLiteral("Operator's Check is complete!\n\nSelect 'View Results' if "
                                               "you want to view all the data.\n\nThis test can be "
                                               "repeated by clicking on 'Begin'"));
    EXPECT_EQ(r.f.window.state().status, QStringLiteral("Marlix Passed"));
    EXPECT_TRUE(r.f.window.state().beginVisible);
    // After the verdict Begin is shown again for a repeat, and the unique-name field stays
    // disabled.
    EXPECT_FALSE(r.f.window.state().uniqueNameEnabled);
    EXPECT_TRUE(r.archives().isEmpty());
    // Not an automatic run: the analyzer is preset on exit, no title is left.
    EXPECT_EQ(r.lastCall(), QStringLiteral("App.Preset()"));
}

TEST(RunDriver, StandardsOnAllPortsSkipThePortPrompt) {
    Pass r(R"({"ports": 4})");
    // With AllPorts set before Begin, no "Connect Short or Open to Port" prompt is shown at all,
    // so Begin alone runs the pass.
    r.f.post(ActionKind::AllPorts, true);
    r.f.post(ActionKind::Begin);
    r.f.endInput();
    EXPECT_EQ(r.run(), 0);
    for (const QString& p : r.prompts) EXPECT_FALSE(p.startsWith("Connect Short or Open to Port"));
}

TEST(RunDriver, FourPortsPromptForPorts2To4) {
    Pass r(R"({"ports": 4})");
    r.f.post(ActionKind::Begin);
    // One Continue for each of ports 2, 3 and 4.
    for (int i = 0; i < 3; ++i) r.f.post(ActionKind::Continue);
    r.f.endInput();
    EXPECT_EQ(r.run(), 0);
    QStringList asked;
    for (const QString& p : r.prompts)
        if (p.startsWith("Connect Short or Open to Port")) asked << p.section('\n', 0, 0);
    EXPECT_EQ(asked, (QStringList{"Connect Short or Open to Port 2", "Connect Short or Open to Port 3",
                                  "Connect Short or Open to Port 4"}));
}

TEST(RunDriver, ExitDuringAWaitKeepsTheLogWithoutFooter) {
    Pass r;
    r.f.post(ActionKind::Begin);
    // Queues Exit at time 2000 of the fixture's clock, inside a wait of the running pass.
    r.f.clock.at(2000, [&] { r.f.post(ActionKind::Exit); });
    EXPECT_EQ(r.run(), 3);
    const QStringList log = r.f.logLines();
    EXPECT_FALSE(log.isEmpty());
    // Stopping leaves the log as written so far, without the "[MARLIX RESULT]" footer.
    EXPECT_FALSE(log.last().startsWith("[MARLIX RESULT]"));
    EXPECT_EQ(r.f.fileLines("MarlixStatus.txt").mid(0, 2), (QStringList{"[STATUS] Finished", "[RESULT] None"}));
}

// A pass that never gets its verdict still ends the status a caller polls,
// with no result; one that does keeps its verdict.
TEST(RunDriver, APassWithoutVerdictEndsTheStatusWithResultNone) {
    // Each row pairs a way to end with the exit status and the result that both the status file
    // and QSettings must show.
    const struct {
        const char* name;
        QByteArray profile;
        const char* commandLine;
        bool endInput;
        int status;
        QString result;
    } rows[] = {
        {"end of input at the port prompt", "{}", "", true, 3, "None"},
        {"error in the middle of a pass",
         R"({"faults": [{"operation": "Measurement.GetTraceMean", "call": 1, "description": "Board gone"}]})",
         "/AUTO", false, 2, "None"},
        {"automatic pass with its verdict", "{}", "/AUTO", false, 0, "PASS"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Pass r(row.profile);
        // An empty command line is an operator run, which needs Begin queued; automatic rows start
        // by themselves.
        if (!*row.commandLine) r.f.post(ActionKind::Begin);
        if (row.endInput) r.f.endInput();
        EXPECT_EQ(r.run(QLatin1String(row.commandLine)), row.status);
        EXPECT_EQ(r.f.fileLines("MarlixStatus.txt").mid(0, 2),
                  (QStringList{"[STATUS] Finished", "[RESULT] " + row.result}));
        // The same Status and Result also land in the "STARTUP" group of the application settings,
        // so a caller can poll either place.
        QSettings settings(QStringLiteral("Marlix"), QStringLiteral("Marlix"));
        settings.beginGroup(QStringLiteral("STARTUP"));
        EXPECT_EQ(settings.value(QStringLiteral("Status")).toString(), QStringLiteral("Finished"));
        EXPECT_EQ(settings.value(QStringLiteral("Result")).toString(), row.result);
    }
}

TEST(RunDriver, EndOfInputAtThePortPromptStopsTheCheck) {
    Pass r;
    r.f.post(ActionKind::Begin);
    r.f.endInput();
    // Begin without Continue leaves the port 2 prompt unanswered; end of input there stops the
    // check with status 3.
    EXPECT_EQ(r.run(), 3);
    const QStringList log = r.f.logLines();
    // The instrument-wide tests and port 1's five, then the prompt for port 2.
    EXPECT_EQ(log.filter("Beginning of").size(), 3 + 5);
    EXPECT_FALSE(log.last().startsWith("[MARLIX RESULT]"));
}

TEST(RunDriver, FailedPassShowsTheBoxOnlyOutsideAutomaticRuns) {
    // Profile that makes every pass fail, as the run_outcome tests also use it.
    const QByteArray failing = R"({"abus": [0,1.5,49100,1.8,11.8,1.5,40,0.5,1.2,40,22.5,15,-4.2,5.4,-6.5,-15,1.2,3.3,24.5,16.3,-5.1,6.2,-7.5,-16.4]})";
    Pass manual(failing);
    manual.f.post(ActionKind::Begin);
    manual.f.post(ActionKind::Continue);
    // Begin, Continue for port 2, then Ok to close the failure box.
    manual.f.post(ActionKind::Ok);
    manual.f.endInput();
    EXPECT_EQ(manual.run(), 1);
    EXPECT_EQ(manual.boxes, QStringList{"Marlix Failed!"});
    EXPECT_EQ(manual.f.window.state().status, QStringLiteral("Marlix Failed!"));
    // A failed operator pass sets the status text and both status and prompt colours to their
    // failed values.
    EXPECT_EQ(manual.f.window.state().statusColour, colours::StatusFailed);
    EXPECT_EQ(manual.f.window.state().promptColour, colours::PromptFailedPass);

    Pass automatic(failing);
    EXPECT_EQ(automatic.run(QStringLiteral("/AUTO")), 1);
    EXPECT_TRUE(automatic.boxes.isEmpty());
    ASSERT_EQ(automatic.archives().size(), 1);
    // An automatic failure still archives its log, under a name starting "Marlix_F_" rather than a
    // date.
    EXPECT_TRUE(automatic.archives().first().startsWith("Marlix_F_"));
    EXPECT_TRUE(automatic.lastCall().startsWith(R"(Window.SetWindowTitle("Last Marlix FAILED! - at )"));
}

TEST(RunDriver, AnalyzerErrorEndsWithItsDescriptionAndKeepsTheLog) {
    // The first GetTraceMean call raises an error with this description.
    Pass r(R"({"faults": [{"operation": "Measurement.GetTraceMean", "call": 1, "description": "Receiver board not responding"}]})");
    EXPECT_EQ(r.run(QStringLiteral("/AUTO")), 2);
    // The description is shown exactly once, and the status is 2.
    EXPECT_EQ(r.errors, QStringList{"Receiver board not responding"});
    const QStringList log = r.f.logLines();
    // The log keeps what ran up to the error, including the start of the Receiver Cal test.
    EXPECT_TRUE(log.contains("Beginning of Receiver Cal test."));
    EXPECT_FALSE(log.last().startsWith("[MARLIX RESULT]"));
    EXPECT_TRUE(r.archives().isEmpty());
}

TEST(RunDriver, PowerLimitRefusedEndsBeforeAnyFile) {
    // Ports 2 and 3 have limits enabled; the question about them is raised at start-up, before any
    // pass.
    Pass r(R"({"ports": 4, "powerLimits": [{"enabled": false, "level": -10}, {"enabled": true, "level": 26},
              {"enabled": true, "level": 25.9}, {"enabled": false, "level": 0}]})");
    // No keeps the limits, which ends the run with status 3.
    r.f.post(ActionKind::No);
    EXPECT_EQ(r.run(QStringLiteral("/AUTO")), 3);
    EXPECT_EQ(r.boxes, QStringList{"Global Power Limit Set"});
    // Nothing was changed on the analyzer and no file was written to the results folder.
    EXPECT_TRUE(r.f.journalWith("SetPortPowerLimitEnabled").isEmpty());
    EXPECT_TRUE(QDir(r.f.session->ResultsPath).entryList(QDir::Files).isEmpty());
    // All four ports' limits are read before the question is asked, so the last call is port 4's
    // level.
    EXPECT_EQ(r.lastCall(), QStringLiteral("Limits.GetPortPowerLimit(4) -> 0"));
}

TEST(RunDriver, PowerLimitRemovedOnEveryPort) {
    Pass r(R"({"ports": 4, "powerLimits": [{"enabled": false, "level": -10}, {"enabled": true, "level": 26},
              {"enabled": true, "level": 25.9}, {"enabled": false, "level": 0}]})");
    // Yes disables the limit on every port, those already disabled (ports 1 and 4) included, in
    // port order.
    r.f.post(ActionKind::Yes);
    r.f.endInput();
    EXPECT_EQ(r.run(), 0);
    EXPECT_EQ(r.f.journalWith("SetPortPowerLimitEnabled"),
              (QStringList{"Limits.SetPortPowerLimitEnabled(1, false)", "Limits.SetPortPowerLimitEnabled(2, false)",
                           "Limits.SetPortPowerLimitEnabled(3, false)", "Limits.SetPortPowerLimitEnabled(4, false)"}));

    // Port 1 is enabled at level 26, yet no box is shown: the tests expect 26 to raise no
    // question, where 25.9 on port 3 above does.
    Pass unlimited(R"({"powerLimits": [{"enabled": true, "level": 26}, {"enabled": false, "level": -10}]})");
    unlimited.f.endInput();
    EXPECT_EQ(unlimited.run(), 0);
    EXPECT_TRUE(unlimited.boxes.isEmpty());
}
