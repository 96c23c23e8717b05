/*
 * Loop runs are driven through RunProgram with /LOOP and its companion switches, or through posted
 * window actions, on a simulated analyzer session. LoopRun wraps the session fixture, collects
 * every prompt the window shows, and lists the archive files the passes leave. The tests check the
 * loop summary file line by line, the window titles sent to the analyzer, the final prompt, and
 * the loop counter. A summary is expected only when the loop run reaches its end.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QRegularExpression>

#include "app/program.h"
#include "app/session.h"
#include "support/session_fixture.h"

using namespace marlix;
using marlix::testing::SessionFixture;

namespace {

// The prompt signal is connected at construction, before any run. This way no prompt of the run is
// missed.
struct LoopRun {
    explicit LoopRun(const QByteArray& profile = "{}") : f(profile) {
        QObject::connect(&f.window, &WindowModel::promptShown, [this](const QString& t) { prompts << t; });
    }
    // endInput follows whatever actions the test has already posted. Those actions are therefore
    // queued before the program starts.
    int run(const QString& cmd) {
        f.endInput();
        return RunProgram(*f.session, cmd);
    }
    // Archives are sorted by name and matched by the "Marlix_*.txt" pattern in the results folder.
    QStringList archives() const {
        return QDir(f.session->ResultsPath).entryList({"Marlix_*.txt"}, QDir::Files, QDir::Name);
    }
    // Only the minute-by-minute prompts between passes match. "Waiting for initial time delay..."
    // does not.
    QStringList waitingPrompts() const { return prompts.filter(QRegularExpression("^Waiting \\d+ min")); }
    bool hasSummary() const { return QFile::exists(f.session->ResultsPath + "MarlixLoopSummary.txt"); }

    SessionFixture f;
    QStringList prompts;
};

// The second of three passes sees a lost source lock; the first read of
// each pass is ignored.
const QByteArray kSecondPassFails = R"({"hwerr": [0, 0, 0, 1, 0]})";
// Every pass fails: one System node lies outside its limits.
const QByteArray kFailingNode =
    R"({"abus": [0,1.5,49100,1.8,11.8,1.5,40,0.5,1.2,40,22.5,15,-4.2,5.4,-6.5,-15,1.2,3.3,24.5,16.3,-5.1,6.2,-7.5,-16.4]})";

}  // namespace

// A loop run with any failed pass ends with status 1, and each of the three passes leaves an
// archive.
TEST(LoopMode, FailedPassMarksItAndEveryLaterPass) {
    LoopRun r(kSecondPassFails);
    EXPECT_EQ(r.run(QStringLiteral("/LOOP 3")), 1);
    const QStringList archives = r.archives();
    ASSERT_EQ(archives.size(), 3);
    // Twelve summary lines: header rows 0 to 7, one record per pass on rows 8 to 10, and the loop
    // verdict on row 11. LoopResult is indexed from 1, and element [1] holds the archive name.
    const QStringList summary = r.f.fileLines("MarlixLoopSummary.txt");
    ASSERT_EQ(summary.size(), 12);
    EXPECT_EQ(summary.at(0), QStringLiteral("! Operator's Check Results - Model, T4412A"));
    EXPECT_EQ(summary.at(6), QStringLiteral("! Loop #, Result (Pass or FAIL), Filename"));
    const Session& s = *r.f.session;
    EXPECT_EQ(summary.mid(8, 3), (QStringList{"1, Pass, " + s.LoopResult[1][1], "2, FAIL, " + s.LoopResult[2][1],
                                              "3, FAIL, " + s.LoopResult[3][1]}));
    // Every record names a file that was actually written, failed ones marked.
    for (int n = 1; n <= 3; ++n) EXPECT_TRUE(archives.contains(s.LoopResult[n][1])) << n;
    // Only pass 2's own archive carries the Marlix_F_ prefix. The summary still records pass 3 as
    // FAIL, because every pass after a failure is marked.
    EXPECT_FALSE(s.LoopResult[1][1].startsWith("Marlix_F_"));
    EXPECT_TRUE(s.LoopResult[2][1].startsWith("Marlix_F_"));
    EXPECT_FALSE(s.LoopResult[3][1].startsWith("Marlix_F_"));  // pass 3 itself passed
    // The count of 2 covers the records marked FAIL, passes 2 and 3, out of 3.
    EXPECT_EQ(summary.at(11), QStringLiteral("MARLIX LOOP RESULT, FAIL,  2 FAILED of 3"));

    // One title per pass, carrying its summary mark, then the completion title. That title is also
    // the analyzer's last journal entry.
    EXPECT_EQ(r.f.journalWith("SetWindowTitle"),
              (QStringList{R"(Window.SetWindowTitle("Loop# = 1  Pass"))", R"(Window.SetWindowTitle("Loop# = 2  FAIL!"))",
                           R"(Window.SetWindowTitle("Loop# = 3  FAIL!"))",
                           R"(Window.SetWindowTitle("Marlix LOOP completed. FAILED!"))"}));
    EXPECT_EQ(r.f.analyzer->journal().last(), QStringLiteral(R"(Window.SetWindowTitle("Marlix LOOP completed. FAILED!"))"));
    EXPECT_EQ(r.prompts.last(), QStringLiteral("All loops completed, but one or more loops failed.  Press Exit when ready."));
    EXPECT_EQ(r.f.window.state().loopCounterColour, colours::LoopsFailed);
    EXPECT_EQ(r.f.window.state().loopCounter, QStringLiteral("3 of 3"));
}

// With every pass passing, the summary ends with the total loop count, and the completion title
// and prompt report a pass.
TEST(LoopMode, PassingLoopRun) {
    LoopRun r;
    EXPECT_EQ(r.run(QStringLiteral("/LOOP 2 /EXIT")), 0);
    const QStringList summary = r.f.fileLines("MarlixLoopSummary.txt");
    EXPECT_EQ(summary.last(), QStringLiteral("MARLIX LOOP RESULT, PASS, Total Loops =  2"));
    EXPECT_EQ(r.f.analyzer->journal().last(), QStringLiteral(R"(Window.SetWindowTitle("Marlix LOOP completed. Passed."))"));
    EXPECT_EQ(r.prompts.last(), QStringLiteral("All loops completed and Marlix passed.  Press Exit when ready."));
}

TEST(LoopMode, WithoutDelayPassesFollowEachOtherAfterFixedWaits) {
    LoopRun r;
    EXPECT_EQ(r.run(QStringLiteral("/LOOP 2 /EXIT")), 0);
    EXPECT_TRUE(r.waitingPrompts().isEmpty());
    // RcvrDisp runs once at the end of Begin only, not between passes.
    EXPECT_EQ(r.f.journalWith("CreateMeasurement").size(), 3);
}

// /DELAY 2 waits two minutes between passes and prompts once per remaining minute. Three passes
// give two waits and four prompts.
TEST(LoopMode, WaitsBetweenPassesMinuteByMinute) {
    struct Row {
        const char* cmd;
        int holdTriggers;
    } rows[] = {{"/LOOP 3 /DELAY 2 /EXIT", 0}, {"/LOOP 3 /DELAY 2 /HOLD /EXIT", 1 + 2 + 1 + 2 + 1}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.cmd);
        LoopRun r;
        EXPECT_EQ(r.run(QLatin1String(row.cmd)), 0);
        EXPECT_EQ(r.waitingPrompts(),
                  (QStringList{"Waiting 2 min. for next loop...", "Waiting 1 min. for next loop...",
                               "Waiting 2 min. for next loop...", "Waiting 1 min. for next loop..."}));
        // With /HOLD seven single sweeps are expected, and none without it.
        EXPECT_EQ(r.f.journalWith("TriggerSingleSweep(false)").size(), row.holdTriggers);
        // RcvrDisp before each wait and at the end of Begin.
        EXPECT_EQ(r.f.journalWith("CreateMeasurement").size(), 3 * 4);
    }
}

// With the window left open the passes run back to back, without archive
// copies or waits, yet each verdict is recorded and makes up the loop's.
TEST(LoopMode, StayingAutomaticLoopRunRecordsEveryVerdict) {
    const struct {
        const char* name;
        QByteArray profile;
        int status;
        const char* verdict;
        QString summaryLast, lastPrompt, title;
    } rows[] = {
        {"passing", "{}", 0, "Pass", "MARLIX LOOP RESULT, PASS, Total Loops =  2",
         "All loops completed and Marlix passed.  Press Exit when ready.", "Marlix LOOP completed. Passed."},
        {"failing", kFailingNode, 1, "FAIL", "MARLIX LOOP RESULT, FAIL,  2 FAILED of 2",
         "All loops completed, but one or more loops failed.  Press Exit when ready.",
         "Marlix LOOP completed. FAILED!"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        LoopRun r(row.profile);
        // /AUTO1 runs the passes back to back. The /DELAY 5 given here produces no wait prompts
        // and no archives.
        EXPECT_EQ(r.run(QStringLiteral("/LOOP 2 /AUTO1 /DELAY 5")), row.status);
        EXPECT_TRUE(r.archives().isEmpty());
        EXPECT_TRUE(r.waitingPrompts().isEmpty());
        EXPECT_EQ(r.f.session->LoopNumber, 2);
        const QString verdict = QLatin1String(row.verdict);
        // No archive copy: the record's file name stays empty.
        EXPECT_EQ(r.f.fileLines("MarlixLoopSummary.txt").mid(8),
                  (QStringList{"1, " + verdict + ", ", "2, " + verdict + ", ", row.summaryLast}));
        // Exactly one completion prompt is shown.
        EXPECT_EQ(r.prompts.filter("All loops completed"), QStringList{row.lastPrompt});
        const QString mark = verdict == "FAIL" ? "  FAIL!" : "  Pass";
        EXPECT_EQ(r.f.journalWith("SetWindowTitle"),
                  (QStringList{"Window.SetWindowTitle(\"Loop# = 1" + mark + "\")",
                               "Window.SetWindowTitle(\"Loop# = 2" + mark + "\")",
                               "Window.SetWindowTitle(\"" + row.title + "\")"}));
    }
}

// Exit comes 20 simulated minutes in, during the 30-minute wait after pass 1. The run ends with
// status 3, one archive and no summary. The title still shows the completed-loop text.
TEST(LoopMode, ExitDuringALoopRunWritesNoSummary) {
    LoopRun r;
    r.f.clock.at(20 * 60 * 1000, [&] { r.f.post(ActionKind::Exit); });
    EXPECT_EQ(RunProgram(*r.f.session, QStringLiteral("/LOOP 5 /DELAY 30")), 3);
    EXPECT_FALSE(r.hasSummary());
    EXPECT_EQ(r.archives().size(), 1);
    EXPECT_EQ(r.f.analyzer->journal().last(), QStringLiteral(R"(Window.SetWindowTitle("Marlix LOOP completed. Passed."))"));
}

// Loops, interval and initial delay are typed into the window as -2, 0 and 99, and then Begin
// starts the run. Afterwards the delay field reads "64". One one-minute wait is shown, so the
// entered values are not used as typed.
TEST(LoopMode, WindowControlsStartALoopRun) {
    LoopRun r;
    r.f.post(ActionKind::Looping, true);
    r.f.post(ActionKind::Loops, false, "-2");
    r.f.post(ActionKind::Interval, false, "0");
    r.f.post(ActionKind::InitDelay, false, "99");
    r.f.post(ActionKind::Begin);
    EXPECT_EQ(r.run(QString()), 0);
    EXPECT_EQ(r.f.window.state().initDelay, QStringLiteral("64"));
    EXPECT_TRUE(r.prompts.contains("Waiting for initial time delay..."));
    EXPECT_EQ(r.waitingPrompts(), QStringList{"Waiting 1 min. for next loop..."});
    // The window-started run sets AllPortsAtOnce, writes a summary and hides Begin.
    EXPECT_TRUE(r.f.session->settings.AllPortsAtOnce);
    EXPECT_TRUE(r.hasSummary());
    EXPECT_FALSE(r.f.window.state().beginVisible);
}

// Zero loops, whether from a command without /LOOP or from a Loops field of 0, runs a single pass.
// No initial delay prompt is shown, even with a delay of 5, and the summary totals 1.
TEST(LoopMode, ZeroLoopsRunsOnePass) {
    for (const char* cmd : {"/DELAY 3 /EXIT", ""}) {
        SCOPED_TRACE(cmd);
        LoopRun r;
        if (!*cmd) {
            r.f.post(ActionKind::Looping, true);
            r.f.post(ActionKind::Loops, false, "0");
            r.f.post(ActionKind::InitDelay, false, "5");
            r.f.post(ActionKind::Begin);
        }
        EXPECT_EQ(r.run(QLatin1String(cmd)), 0);
        EXPECT_EQ(r.f.session->LoopNumber, 1);
        EXPECT_FALSE(r.prompts.contains("Waiting for initial time delay..."));
        EXPECT_EQ(r.f.fileLines("MarlixLoopSummary.txt").last(),
                  QStringLiteral("MARLIX LOOP RESULT, PASS, Total Loops =  1"));
    }
}
