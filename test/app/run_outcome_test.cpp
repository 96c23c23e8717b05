/*
 * Checks, one table row for each way a run can end, that RunProgram's exit status agrees with the
 * last window title it leaves on the analyzer for an outside reader. EndingRun wraps a
 * SessionFixture and watches prompts as they are shown, posting Exit when an armed prompt appears,
 * so an Exit lands in exactly the wait that follows that prompt. title() then finds the last
 * SetWindowTitle call in the journal. The profiles at the top choose whether passes pass, fail,
 * hit an analyzer error or meet a power limit.
 */
#include <gtest/gtest.h>

#include <functional>

#include "app/program.h"
#include "app/session.h"
#include "support/session_fixture.h"

using namespace marlix;
using marlix::testing::SessionFixture;

namespace {

// Every pass fails: one System node lies outside its limits.
const QByteArray kFailing =
    R"({"abus": [0,1.5,49100,1.8,11.8,1.5,40,0.5,1.2,40,22.5,15,-4.2,5.4,-6.5,-15,1.2,3.3,24.5,16.3,-5.1,6.2,-7.5,-16.4]})";
// Of two passes only the second fails: a lost source lock at its second
// error word read (the first read of each pass is not judged).
const QByteArray kLastPassFails = R"({"hwerr": [0, 0, 0, 1]})";
// Port 1 has an enabled limit at level 10, so start-up asks about it; the row answers No.
const QByteArray kPowerLimited = R"({"powerLimits": [{"enabled": true, "level": 10}, {"enabled": false, "level": 0}]})";
// Makes the first GetTraceMean call raise an error, for the analyzer-error row.
const QByteArray kAnalyzerFault =
    R"({"faults": [{"operation": "Measurement.GetTraceMean", "call": 1, "description": "Receiver board not responding"}]})";

// The failed verdict prompt starts with these words; the passed one below differs by its "!" right
// after "complete".
const char kFailedVerdict[] = "Operator's Check is complete, but";
const char kPassedVerdict[] = "Operator's Check is complete!";

// The prompt lambda captures this, so an EndingRun is used only where it is built.
struct EndingRun {
    explicit EndingRun(const QByteArray& profile) : f(profile) {
        QObject::connect(&f.window, &WindowModel::promptShown, [this](const QString& text) {
            // An empty exitPrompt means nothing is armed; only matching prompts count down, and
            // once the count passes zero it goes negative, so Exit is posted once.
            if (!exitPrompt.isEmpty() && text.startsWith(exitPrompt) && --exitCount == 0) f.post(ActionKind::Exit);
        });
    }
    // Presses Exit as soon as the `count`th prompt that starts with `prompt`
    // shows: it is carried out in the wait that follows.
    void exitAt(const QString& prompt, int count = 1) {
        // A count of 2 waits for the second matching prompt; arming must come before run, since
        // prompts are watched live.
        exitPrompt = prompt;
        exitCount = count;
    }
    // The verdict left in the analyzer's title, or "" when none was set.
    QString title() const {
        // The journal line is returned whole, so a caller matches its start with startsWith.
        const QStringList titles = f.journalWith("SetWindowTitle");
        return titles.isEmpty() ? QString() : titles.last();
    }

    SessionFixture f;
    QString exitPrompt;
    int exitCount = 0;
};

// Builds only the opening of the journal line, without closing quote or parenthesis, so titles
// with a varying tail such as "at ..." can be matched by prefix.
QString titled(const QString& text) { return "Window.SetWindowTitle(\"" + text; }

}  // namespace

// Every way a run can end, each Exit in another kind of wait: the exit
// status and the title left for an outside reader agree with each other.
TEST(RunEnd, EveryWayARunEndsGivesOneStatusAndTitle) {
    // A row's script runs before RunProgram, to queue actions, end the input or arm an Exit.
    const struct {
        const char* name;
        QByteArray profile;
        const char* commandLine;
        std::function<void(EndingRun&)> script;
        int status;
        QString title;  // the start of the last title set; "" for none
    } rows[] = {
        {"nothing run, Exit at the idle window", "{}", "", [](EndingRun& r) { r.f.post(ActionKind::Exit); }, 0, ""},
        {"nothing run, end of input", "{}", "", [](EndingRun& r) { r.f.endInput(); }, 0, ""},
        {"passed, then Exit", "{}", "",
         [](EndingRun& r) {
             // Begin and Continue finish a passing operator pass; Exit at the verdict still gives
             // 0, and an operator run leaves no title.
             r.f.post(ActionKind::Begin);
             r.f.post(ActionKind::Continue);
             r.exitAt(kPassedVerdict);
         },
         0, ""},
        {"failed, then Exit", kFailing, "",
         [](EndingRun& r) {
             // Ok answers the failure box, so the armed Exit is only read after it and the status
             // stays 1.
             r.f.post(ActionKind::Begin);
             r.f.post(ActionKind::Continue);
             r.f.post(ActionKind::Ok);
             r.exitAt(kFailedVerdict);  // held behind the box's answer
         },
         1, ""},
        {"Exit in the wait for Continue", "{}", "",
         [](EndingRun& r) {
             // Begin without Continue: Exit in the port 2 wait stops the run with 3.
             r.f.post(ActionKind::Begin);
             r.exitAt("Connect Short or Open to Port 2");
         },
         3, ""},
        {"end of input in the wait for Continue", "{}", "",
         [](EndingRun& r) {
             // Same wait as the row above, ended by end of input instead of Exit.
             r.f.post(ActionKind::Begin);
             r.f.endInput();
         },
         3, ""},
        {"Exit in a pause", "{}", "",
         [](EndingRun& r) {
             // Pause after Begin makes the run wait for Continue; Exit is armed on that wait's
             // prompt.
             r.f.post(ActionKind::Begin);
             r.f.post(ActionKind::Pause);
             r.exitAt("\n\n                           Click 'Continue'");
         },
         3, ""},
        {"Exit in a timed wait of an automatic pass", "{}", "/AUTO",
         [](EndingRun& r) { r.exitAt("Checking Receiver Calibration"); }, 3, titled("Last Marlix passed.")},
        {"Exit in a timed wait after a failure was reported", kFailing, "/AUTO",
         [](EndingRun& r) { r.exitAt("Checking Receiver Calibration"); }, 3, titled("Last Marlix FAILED! - at ")},
        {"automatic pass passed", "{}", "/AUTO", [](EndingRun&) {}, 0, titled("Last Marlix passed.")},
        {"automatic pass failed", kFailing, "/AUTO", [](EndingRun&) {}, 1, titled("Last Marlix FAILED! - at ")},
        {"Exit in the end of an automatic pass that passed", "{}", "/AUTO",
         [](EndingRun& r) { r.exitAt(kPassedVerdict); }, 0, titled("Last Marlix passed.")},
        {"Exit in the end of an automatic pass that failed", kFailing, "/AUTO",
         [](EndingRun& r) { r.exitAt(kFailedVerdict); }, 1, titled("Last Marlix FAILED! - at ")},
        {"loop run passed", "{}", "/LOOP 2 /EXIT", [](EndingRun&) {}, 0, titled("Marlix LOOP completed. Passed.")},
        {"loop run failed", kFailing, "/LOOP 2 /EXIT", [](EndingRun&) {}, 1, titled("Marlix LOOP completed. FAILED!")},
        {"Exit in the wait between loop passes", "{}", "/LOOP 3 /DELAY 2",
         [](EndingRun& r) { r.exitAt("Waiting 1 min. for next loop..."); }, 3, titled("Marlix LOOP completed. Passed.")},
        {"Exit in the wait between loop passes after a failed pass", kFailing, "/LOOP 3 /DELAY 2",
         [](EndingRun& r) { r.exitAt("Waiting 1 min. for next loop..."); }, 3, titled("Marlix LOOP completed. FAILED!")},
        {"Exit right after the last loop pass failed", kLastPassFails, "/LOOP 2",
         [](EndingRun& r) { r.exitAt(kFailedVerdict); }, 1, titled("Marlix LOOP completed. FAILED!")},
        {"Exit after a finished loop run", kFailing, "/LOOP 2",
         [](EndingRun& r) { r.exitAt("All loops completed"); }, 1, titled("Marlix LOOP completed. FAILED!")},
        {"Exit in the initial delay of a loop run", "{}", "",
         [](EndingRun& r) {
             // Loop mode with a 30 initial delay, started by Begin; the loop title is set even
             // though Exit comes before any pass, and says Passed.
             r.f.post(ActionKind::Looping, true);
             r.f.post(ActionKind::InitDelay, false, "30");
             r.f.post(ActionKind::Begin);
             r.exitAt("Waiting for initial time delay...");
         },
         3, titled("Marlix LOOP completed. Passed.")},
        {"analyzer error", kAnalyzerFault, "/AUTO", [](EndingRun&) {}, 2, ""},
        {"power limit left in place", kPowerLimited, "/AUTO", [](EndingRun& r) { r.f.post(ActionKind::No); }, 3, ""},
    };
    // Each row builds a fresh EndingRun, so no posted action or armed prompt carries over.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EndingRun r(row.profile);
        row.script(r);
        // A status of 3 with a title shows that stopped automatic and loop runs still write their
        // title, while plain operator runs, the analyzer error and the refused limit write none.
        EXPECT_EQ(RunProgram(*r.f.session, QLatin1String(row.commandLine)), row.status);
        if (row.title.isEmpty()) {
            EXPECT_EQ(r.title(), QString());
        } else {
            // Prints the actual title when the prefix does not match.
            EXPECT_TRUE(r.title().startsWith(row.title)) << r.title().toStdString();
        }
    }
}
