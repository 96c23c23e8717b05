// Faults from the profile, object creation and the configurator.

#include <gtest/gtest.h>

#include "sim/faults.h"
#include "sim_fixture.h"

namespace marlix::sim {
namespace {

using testing::ExactProfile;
using testing::Sim;

// Which of `calls` calls of TriggerSingleSweep fail, as a string of 0 and 1.
std::string FailingSweeps(const char* faults, int calls) {
    // Each pattern gets a fresh Sim, so every operation's call count starts at zero. The faults
    // text is spliced into the profile JSON as given.
    Sim sim(QStringLiteral(R"({"faults": %1})").arg(QLatin1String(faults)));
    std::string pattern;
    for (int i = 0; i < calls; ++i) {
        // A fresh channel object each time: the count is the application's.
        const auto channel = sim.app->GetActiveChannel();
        // A sweep that returns adds '0' and one that throws AnalyzerError adds '1'. Any other
        // exception escapes the helper and fails the calling test.
        try {
            channel->TriggerSingleSweep(true);
            pattern += '0';
        } catch (const AnalyzerError& e) {
            // Every fault passed to this helper carries this description, so an AnalyzerError
            // raised for any other reason shows up here.
            EXPECT_EQ(e.description(), "Phase lock lost");
            pattern += '1';
        }
    }
    return pattern;
}

// A fault at call 2 without "repeat" fails only the second of five sweeps, giving "01000".
TEST(Faults, NthCallFailsOnce) {
    EXPECT_EQ(FailingSweeps(R"([{"operation": "Channel.TriggerSingleSweep", "call": 2,
                                 "description": "Phase lock lost"}])",
                            5),
              "01000");
}

// With call 3 and repeat, calls 1 and 2 pass and calls 3 to 6 all fail, giving "001111".
TEST(Faults, RepeatMakesEveryLaterCallFail) {
    EXPECT_EQ(FailingSweeps(R"([{"operation": "Channel.TriggerSingleSweep", "call": 3,
                                 "description": "Phase lock lost", "repeat": true}])",
                            6),
              "001111");
}

// Two faults on one operation act independently: calls 1 and 4 fail, so five calls give "10010".
TEST(Faults, SeveralFaultsOnOneOperation) {
    EXPECT_EQ(FailingSweeps(R"([{"operation": "Channel.TriggerSingleSweep", "call": 1,
                                 "description": "Phase lock lost"},
                                {"operation": "Channel.TriggerSingleSweep", "call": 4,
                                 "description": "Phase lock lost"}])",
                            5),
              "10010");
}

// A failed call must leave the state as it was and still advance the count, so that an identical
// retry is call 2 and goes through.
TEST(Faults, FailedCallChangesNothingAndIsCounted) {
    Sim sim(R"({"faults": [{"operation": "Channel.SetPortPower", "call": 1,
                            "description": "Power out of range"}]})");
    sim.preset();
    try {
        sim.channel->SetPortPower(1, 3);
        FAIL();
    } catch (const AnalyzerError& e) {
        EXPECT_EQ(e.description(), "Power out of range");
    }
    // The journal line of a failed call ends in " !! " and the fault's description.
    EXPECT_EQ(sim.lastJournalLine(), "Channel.SetPortPower(1, 3) !! Power out of range");
    // Still -5, the value the preset left, so the refused set changed nothing.
    EXPECT_EQ(sim.channel->GetPortPower(1), -5);
    EXPECT_EQ(sim.analyzer.state().faults.calls("Channel.SetPortPower"), 1);
    sim.channel->SetPortPower(1, 3);
    EXPECT_EQ(sim.channel->GetPortPower(1), 3);
}

// The first call, "*CLS", succeeds with an empty reply. A fault with no description fails with
// "Simulated fault in" followed by the operation name, and the journal line of a value operation
// then has no "-> result" part.
TEST(Faults, ValueOperationFailsWithoutResult) {
    Sim sim(R"({"faults": [{"operation": "Parser.Execute", "call": 2}]})");
    EXPECT_EQ(sim.parser->Execute("*CLS"), "");
    EXPECT_THROW(sim.parser->Execute("diag:hwerr?"), AnalyzerError);
    EXPECT_EQ(sim.lastJournalLine(),
              R"(Parser.Execute("diag:hwerr?") !! Simulated fault in Parser.Execute)");
}

TEST(Faults, EveryOperationNameIsKnown) {
    EXPECT_TRUE(IsOperation(u"App.CreateObject"));
    EXPECT_TRUE(IsOperation(u"Marker.GetMarkerValue"));
    // A name that is not an operation of the simulated analyzer is refused.
    EXPECT_FALSE(IsOperation(u"Channel.Sweep"));
    // Every line a full session journals names a known operation.
    Sim sim;
    sim.preset();
    sim.app->SetApplicationSwitch(true);
    sim.app->ShowUiElement(8, false);
    sim.app->SetApplicationVisible(false);
    sim.app->SetApplicationOption(false);
    sim.app->GetIdentity();
    sim.app->GetOptions();
    sim.app->GetNumberOfPorts();
    sim.app->GetSystemFolders();
    sim.app->GetActiveWindow()->SetWindowTitle("t");
    const auto limits = sim.app->GetPowerLimits();
    limits->GetPortPowerLimit(1);
    limits->SetPortPowerLimitEnabled(1, false);
    sim.channel->SetCenterFrequency(5e8);
    sim.channel->SetSpan(0);
    sim.channel->SetCwFrequency(1e9);
    sim.channel->SetIfBandwidth(1e3);
    sim.channel->SetNumberOfPoints(11);
    sim.channel->SetSweepType(1);
    sim.channel->SetChannelSwitch(true);
    sim.channel->SetSweepGenerationMode(0);
    sim.channel->SetAveragingFactor(2);
    sim.channel->RestartAveraging();
    sim.channel->SetAveraging(true);
    sim.channel->TriggerSweeps(2, true);
    sim.channel->SetFastSweepMode(true);
    sim.channel->SetExtendedChannelSetting(1);
    sim.measurement->StoreTraceToMemory();
    sim.measurement->SetTraceMath(3);
    sim.measurement->GetTraceMean();
    sim.measurement->GetTracePeakToPeak();
    const auto display = sim.measurement->GetTraceDisplay();
    display->SetScalePerDivision(1);
    display->SetReferencePosition(7);
    sim.markerValueAfter(false);
    sim.markerValueAfter(true);
    // The operation name of a journal line is the text before its first '('.
    for (const QString& line : sim.analyzer.journal())
        EXPECT_TRUE(IsOperation(QStringView(line).left(line.indexOf(u'(')))) << line.toStdString();
}

// An unknown program identifier throws with a description starting "Cannot create object" and the
// identifier, and nothing is journaled.
TEST(Creation, UnknownProgramIdentifierFailsAndCreationIsNotJournaled) {
    SimulatedAnalyzer analyzer(ExactProfile("{}"));
    analyzer.keepJournal();
    try {
        analyzer.CreateApplication("Calvora.Application");
        FAIL();
    } catch (const AnalyzerError& e) {
        EXPECT_TRUE(e.description().startsWith(R"(Cannot create object "Calvora.Application")"));
    }
    EXPECT_THROW(analyzer.CreateConfigurator("CalvoraTavin620X.Application"), AnalyzerError);
    // The lower-case configurator identifier is accepted here, and the mixed-case one is accepted
    // in the Configurator test.
    EXPECT_NO_THROW(analyzer.CreateConfigurator("vnaconfigurator.vnaconfigurator"));
    EXPECT_TRUE(analyzer.journal().isEmpty());
    // Counted all the same: a connection through the configurator can be
    // told from one that created the application.
    EXPECT_EQ(analyzer.state().faults.calls("App.CreateObject"), 1);
    // Both configurator attempts count, the refused one and the accepted one, which gives 2.
    EXPECT_EQ(analyzer.state().faults.calls("Configurator.CreateObject"), 2);
}

// Without a "call" key the fault fails the first creation only; the second creation succeeds.
TEST(Creation, CreationCanBeMadeToFail) {
    SimulatedAnalyzer analyzer(ExactProfile(
        R"({"faults": [{"operation": "App.CreateObject", "description": "Server busy"}]})"));
    try {
        analyzer.CreateApplication("CalvoraTavin620X.Application");
        FAIL();
    } catch (const AnalyzerError& e) {
        EXPECT_EQ(e.description(), "Server busy");
    }
    EXPECT_NO_THROW(analyzer.CreateApplication("CalvoraTavin620X.Application"));
}

// A mistyped instrument name must never end in a check of the simulator.
TEST(Configurator, ListedResourcesOnly) {
    // The resource is listed in upper case, yet the lower-case lookup below still finds it: a
    // 2-port application, journaled with the name as it was passed.
    SimulatedAnalyzer listing(ExactProfile(R"({"resources": ["PXI0::CHASSIS1::SLOT2::INSTR"]})"));
    listing.keepJournal();
    const auto configurator = listing.CreateConfigurator("VNAconfigurator.VNAconfigurator");
    EXPECT_EQ(configurator->automationInterface("pxi0::chassis1::slot2::instr")->GetNumberOfPorts(), 2);
    EXPECT_EQ(listing.journal().first(),
              R"(Configurator.automationInterface("pxi0::chassis1::slot2::instr") -> App)");
    struct Case {
        const char* profile;
        const char* known;
    };
    // There are two cases: a profile that lists another slot, and a profile listing nothing. The
    // refusal ends with the listed names in quotes or with "this profile lists none".
    for (const Case& c : {Case{R"({"resources": ["PXI0::CHASSIS1::SLOT2::INSTR"]})",
                               R"("PXI0::CHASSIS1::SLOT2::INSTR")"},
                          Case{"{}", "this profile lists none"}}) {
        SimulatedAnalyzer analyzer(ExactProfile(c.profile));
        try {
            analyzer.CreateConfigurator("VNAconfigurator.VNAconfigurator")
                ->automationInterface("PXI0::CHASSIS1::SLOT3::INSTR");
            // ADD_FAILURE rather than FAIL, so that the loop goes on to the second case.
            ADD_FAILURE() << c.profile;
        } catch (const AnalyzerError& e) {
            EXPECT_EQ(e.description(),
                      QString(R"(No analyzer is known by the resource name "PXI0::CHASSIS1::SLOT3::INSTR". )"
                              "Marlix takes TCPIP0::<host>::<port>::SOCKET for an analyzer on the "
                              "network, or a name the simulated analyzer's profile lists under "
                              "\"resources\" (") + c.known + ")");
        }
    }
}

}  // namespace
}  // namespace marlix::sim
