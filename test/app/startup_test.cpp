/*
 * Checks session start-up against the simulated analyzer: the exact order of calls it makes, how
 * the identity reply becomes the session's model, serial and firmware, the results folder it
 * creates, and the window it leaves ready for Begin. Further tests vary the command line, the
 * resource name, options, serial, source power, model and identity text to show how each one
 * changes start-up. calls() strips results from journal lines so the order can be compared as
 * plain text.
 */
#include <gtest/gtest.h>

#include <QDir>

#include "app/session.h"
#include "app/model_table.h"
#include "support/session_fixture.h"

using namespace marlix;
using marlix::testing::SessionFixture;

namespace {

// "Object.Operation(args)" of every journal line, results left out.
QStringList calls(const SessionFixture& f) {
    // Keeps the text before the first " -> "; a line with no result is kept whole.
    QStringList out;
    for (const QString& line : f.analyzer->journal()) out << line.section(QStringLiteral(" -> "), 0, 0);
    return out;
}

}  // namespace

TEST(StartUp, ConnectsInOrderAndPromptsForPortOne) {
    // Identity with a lower-case serial and firmware, and three queued errors in the analyzer's
    // error queue.
    SessionFixture f(R"({"identity": "Calvora, T4412A, my61100123, a.14.20", "errorQueue": ["-113,\"Undefined header\"", "-222,\"Data out of range\"", "-100,\"Command error\""]})");
    f.startUp();
    // The three queued errors give four error reads: one more read after the last error, then
    // *CLS.
    const QStringList expected = {
        "App.SetApplicationSwitch(true)",
        "App.Preset()",
        "App.GetActiveChannel()",
        "Channel.SetCenterFrequency(500000000)",
        "Channel.SetSpan(0)",
        "Channel.TriggerSingleSweep(true)",
        "App.GetScpiParser()",
        "Parser.Execute(\"system:error?\")",
        "Parser.Execute(\"system:error?\")",
        "Parser.Execute(\"system:error?\")",
        "Parser.Execute(\"system:error?\")",
        "Parser.Execute(\"*CLS\")",
        "Parser.Execute(\"sens:freq:stop? MAX\")",
        "App.GetIdentity()",
        "App.GetOptions()",
        "App.GetNumberOfPorts()",
        "App.GetSystemFolders()",
        "Folders.DirectoryPath(0)",
        "App.GetPowerLimits()",
        "Limits.GetPortPowerLimitEnabled(1)",
        "Limits.GetPortPowerLimit(1)",
        "Limits.GetPortPowerLimitEnabled(2)",
        "Limits.GetPortPowerLimit(2)",
        "Channel.GetPortPower(1)",
    };
    EXPECT_EQ(calls(f), expected);

    const Session& s = *f.session;
    EXPECT_EQ(s.info.Model, QStringLiteral("T4412A"));
    EXPECT_EQ(s.info.Serial, QStringLiteral("MY61100123"));
    // Identity fields are split on commas, trimmed and upper-cased: "my61100123" becomes
    // "MY61100123", "a.14.20" becomes "A.14.20".
    EXPECT_EQ(s.info.FirmwareRev, QStringLiteral("A.14.20"));
    // The profile does not set these, so they come from the fixture's defaults, read through
    // "sens:freq:stop? MAX" and GetPortPower(1).
    EXPECT_EQ(s.info.NumPorts, 2);
    EXPECT_DOUBLE_EQ(s.info.MaxFrequency, 9e9);
    EXPECT_DOUBLE_EQ(s.info.SourcePower, -5);
    // The system folder, then Service/Results/<model>_<serial>/, in native separators; start-up
    // also creates it.
    EXPECT_EQ(s.ResultsPath, QDir::toNativeSeparators(f.dir.path() + "/Service/Results/T4412A_MY61100123/"));
    EXPECT_TRUE(QDir(s.ResultsPath).exists());
    EXPECT_EQ(s.window.state().prompt,
              QStringLiteral("Connect a Short or Open standard directly to Port 1. Do not use cables!\n"
                             "To speed testing, and if available, you can connect a Short/Open to ALL "
                             "ports now and select the proper configuration above.\n\n"
                             "Select 'Begin' when ready."));
    EXPECT_TRUE(s.window.state().beginEnabled);
    EXPECT_EQ(s.window.state().focus, Focus::Begin);
    EXPECT_FALSE(s.window.state().keptOnTop);
    // Start-up leaves the session idle with Begin focused, not inside a pass.
    EXPECT_FALSE(s.inBegin);
}

TEST(StartUp, NoKeysAndHideFollowEveryPreset) {
    SessionFixture f;
    f.startUp(QStringLiteral("/NOKEYS /HIDE"));
    const QStringList c = calls(f);
    // indexOf finds the first Preset; the three UI calls must follow it directly.
    const qsizetype preset = c.indexOf("App.Preset()");
    ASSERT_GE(preset, 0);
    EXPECT_EQ(c.mid(preset, 4),
              (QStringList{"App.Preset()", "App.ShowUiElement(8, false)",
                           "App.ShowUiElement(1, false)", "App.SetApplicationVisible(false)"}));
}

TEST(StartUp, ResourceNameConnectsThroughTheConfigurator) {
    SessionFixture f(R"({"resources": ["TCPIP0::vna7::hislip0"]})");
    f.startUp(QStringLiteral(R"(/ResourceName "TCPIP0::vna7::hislip0")"));
    const QStringList c = calls(f);
    ASSERT_FALSE(c.isEmpty());
    // With a resource name, the connection goes through the configurator before any other call.
    EXPECT_EQ(c.first(), QStringLiteral(R"(Configurator.automationInterface("TCPIP0::vna7::hislip0"))"));
    EXPECT_EQ(c.at(1), QStringLiteral("App.SetApplicationSwitch(true)"));

    SessionFixture unknown(R"({"resources": ["TCPIP0::vna7::hislip0"]})");
    // A name not among the profile's resources makes start-up throw AnalyzerError.
    EXPECT_THROW(unknown.startUp(QStringLiteral(R"(/ResourceName "TCPIP0::other")")), AnalyzerError);
}

TEST(StartUp, SweepStabilityIsOfferedByOptionAndSerial) {
    // Option 104 or "1103" offers sweep stability; "010,S93" does not; with option 103 the serial
    // decides: MY61203958 skips it, MY61203957 offers it.
    struct Row {
        const char* profile;
        bool offered, skipped;
    } rows[] = {
        {R"({"options": "010,104,S93"})", true, false},
        {R"({"options": "1103"})", true, false},
        {R"({"options": "010,S93"})", false, false},
        {R"({"options": "103", "identity": "C,T4412A,MY61203958,A.1"})", false, true},
        {R"({"options": "103", "identity": "C,T4412A,MY61203957,A.1"})", true, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.profile);
        SessionFixture f(r.profile);
        f.startUp();
        EXPECT_EQ(f.session->info.SweepStabilityEnabled, r.offered);
        // The result label in slot 7 is enabled exactly when sweep stability is offered.
        EXPECT_EQ(f.window.state().resultLabelEnabled[7], r.offered);
        EXPECT_EQ(f.session->info.SkipSweepStability, r.skipped);
    }
}

TEST(StartUp, LimitTableFollowsSourcePower) {
    struct Row {
        double power;
        float noise, traceNoise;
    } rows[] = {{-5, 65, 0.25f}, {0, 70, 0.25f}, {-7, 63, 0.25f}, {-7.5, 62.5f, 0.4f}};
    for (const Row& r : rows) {
        SessionFixture f(QStringLiteral(R"({"sourcePower": %1})").arg(r.power).toUtf8());
        f.startUp();
        const auto& t = f.session->TestLimit;
        EXPECT_EQ(t[5][0], r.noise);
        EXPECT_EQ(t[6][0], r.traceNoise);
        // These entries stay the same at every source power.
        EXPECT_EQ(t[2][0], 3.0f);
        EXPECT_EQ(t[3][3], 12.0f);
        EXPECT_EQ(t[7][2], 8.0f);
        EXPECT_EQ(t[0][0], 0.0f);
    }
}

TEST(StartUp, UnknownModelWarnsAndGoesOn) {
    // Models are matched case-sensitively: "t4412a" is unrecognized even though "T4412A" is
    // recognized.
    for (const char* model : {"t4412a", "X9000", "T4416A"}) {
        SCOPED_TRACE(model);
        SessionFixture f(QStringLiteral(R"({"identity": "C,%1,MY1,A.1"})").arg(model).toUtf8());
        MessageBox shown;
        QObject::connect(&f.window, &WindowModel::messageBoxShown, [&](const MessageBox& b) { shown = b; });
        // Ok is queued first so the warning box is answered and start-up goes on with Begin
        // enabled.
        f.post(ActionKind::Ok);
        f.startUp();
        EXPECT_EQ(shown.title, QStringLiteral("Unrecognized Tavin Model"));
        EXPECT_EQ(shown.text, QStringLiteral("The model number of %1 was not recognized!\nThe test "
                                             "will continue anyway but results are not guaranteed.")
                                  .arg(QLatin1String(model)));
        EXPECT_TRUE(f.window.state().beginEnabled);
    }
}

TEST(StartUp, ShortIdentityEndsStartUpNamingTheText) {
    // Fewer than four comma-separated fields, or none at all, end start-up.
    for (const char* identity : {"C,T4412A,MY1", "x", ""}) {
        SCOPED_TRACE(identity);
        SessionFixture f(QStringLiteral(R"({"identity": "%1"})").arg(identity).toUtf8());
        try {
            f.startUp();
            // Reached only if start-up did not throw.
            FAIL() << "started";
        } catch (const AnalyzerError& e) {
            // The description quotes the identity text as received.
            EXPECT_TRUE(e.description().contains(QStringLiteral("\"%1\"").arg(identity)));
        }
    }
}
