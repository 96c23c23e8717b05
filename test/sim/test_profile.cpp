// Reading profiles: every shipped profile loads, the healthy one is the
// built-in one, and a bad profile is refused with the file and the key.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "sim/profile.h"
#include "sim/receivers.h"
#include "sim/simulated_analyzer.h"

namespace marlix::sim {
namespace {

// Profiles are read from the source tree's profiles folder named by the MARLIX_SOURCE_DIR macro,
// so the tests see the files as shipped.
QString ProfilePath(const char* name) {
    return QStringLiteral(MARLIX_SOURCE_DIR "/profiles/") + QLatin1String(name);
}

struct BadProfile {
    const char* json;
    const char* message;  // a fragment of the refusal, after "profile bad.json: "
};

// Names the case by its profile text in test listings and failures.
void PrintTo(const BadProfile& c, std::ostream* os) { *os << c.json; }

class BadProfileTest : public ::testing::TestWithParam<BadProfile> {};

// For each row, parseProfile must throw ProfileError, and its description must start with the
// given path and contain the row's fragment. Matching only a fragment leaves the rest of the
// wording free to change.
TEST_P(BadProfileTest, IsRefusedNamingFileAndKey) {
    const BadProfile& c = GetParam();
    try {
        // The path is never opened: parseProfile only puts it into the message, so it need not
        // exist.
        SimulatedAnalyzer::parseProfile(QByteArray(c.json), QStringLiteral("/x/bad.json"));
        FAIL() << "accepted: " << c.json;
    } catch (const ProfileError& e) {
        EXPECT_TRUE(e.description().startsWith(u"profile /x/bad.json: ")) << e.what();
        EXPECT_TRUE(e.description().contains(QString::fromUtf8(c.message)))
            << e.what() << "\nexpected to contain: " << c.message;
    }
}

// "ports" must be an integer from 1 to 32, so 0, 33, 2.5 and the string "2" all get one message.
// Array entries are named with an index, as in "errorQueue[1]", and nested keys with dots, as in
// "powerLimits[0].enabled". Three power limits are too many for the default 2 ports. R1 is a
// receiver at 2 ports but not at 6, and a fault's call counts from 1.
INSTANTIATE_TEST_SUITE_P(
    Table, BadProfileTest,
    ::testing::Values(
        BadProfile{R"({"ports": 2,)", "not valid JSON"},
        BadProfile{R"([1, 2])", "must hold one JSON object"},
        BadProfile{R"({"port": 2})", R"(key "port" is not a profile key)"},
        BadProfile{R"({"ports": 0})", R"(key "ports" must be an integer from 1 to 32)"},
        BadProfile{R"({"ports": 33})", R"(key "ports" must be an integer from 1 to 32)"},
        BadProfile{R"({"ports": 2.5})", R"(key "ports" must be an integer from 1 to 32)"},
        BadProfile{R"({"ports": "2"})", R"(key "ports" must be an integer from 1 to 32)"},
        BadProfile{R"({"identity": 5})", R"(key "identity" must be a string)"},
        BadProfile{R"({"options": ["103"]})", R"(key "options" must be a string)"},
        BadProfile{R"({"sourcePower": "-5"})", R"(key "sourcePower" must be a number)"},
        BadProfile{R"({"maxFrequency": 0})", R"(key "maxFrequency" must be a number above 0)"},
        BadProfile{R"({"presetStopFrequency": 100})",
                   R"(key "presetStopFrequency" must be a number not below 300000)"},
        BadProfile{R"({"directoryPath": null})", R"(key "directoryPath" must be a string)"},
        BadProfile{R"({"helpFile": 1})", R"(key "helpFile" must be a string)"},
        BadProfile{R"({"errorQueue": ["a", 1]})", R"(key "errorQueue[1]" must be a string)"},
        BadProfile{R"({"abus": true})", R"(key "abus" must be an array of numbers or a string)"},
        BadProfile{R"({"abus": [1, "2"]})", R"(key "abus[1]" must be a number)"},
        BadProfile{R"({"hwerr": []})", R"(key "hwerr" must hold at least one reply)"},
        BadProfile{R"({"hwerr": [0, 1.5]})", R"(key "hwerr[1]" must be an integer)"},
        BadProfile{R"({"powerLimits": [{}, {}, {}]})",
                   R"(key "powerLimits" has 3 entries for a 2-port analyzer)"},
        BadProfile{R"({"powerLimits": [{"enabled": 1}]})",
                   R"(key "powerLimits[0].enabled" must be true or false)"},
        BadProfile{R"({"powerLimits": [{"on": true}]})", R"(key "powerLimits[0].on" is not known)"},
        BadProfile{R"({"receivers": []})", R"(key "receivers" must be an object)"},
        BadProfile{R"({"receivers": {"a1": {}}})",
                   R"(key "receivers.a1" is not a receiver of a 2-port analyzer)"},
        BadProfile{R"({"ports": 6, "receivers": {"R1": {}}})",
                   R"(key "receivers.R1" is not a receiver of a 6-port analyzer)"},
        BadProfile{R"({"receivers": {"A": {"gain": 1}}})",
                   R"(key "receivers.A.gain" is not known)"},
        BadProfile{R"({"receivers": {"A": {"flatness": -1}}})",
                   R"(key "receivers.A.flatness" must be a number not below 0)"},
        BadProfile{R"({"receivers": {"R1": {"level": "0"}}})",
                   R"(key "receivers.R1.level" must be a number)"},
        BadProfile{R"({"noiseFloor": [1]})", R"(key "noiseFloor" must be a number)"},
        BadProfile{R"({"attenuatorErrors": [1, 2]})",
                   R"(key "attenuatorErrors" must hold 8 numbers)"},
        BadProfile{R"({"traceNoise": [0.1, -0.1]})",
                   R"(key "traceNoise[1]" must be a number not below 0)"},
        BadProfile{R"({"sweepStability": {"normal": [1, 0]}})",
                   R"(key "sweepStability.normal" must give its min before its max)"},
        BadProfile{R"({"sweepStability": {"slow": [0, 1]}})",
                   R"(key "sweepStability.slow" is not known)"},
        BadProfile{R"({"sweepStability": {"offset": "0"}})",
                   R"(key "sweepStability.offset" must be a number)"},
        BadProfile{R"({"noise": -0.1})", R"(key "noise" must be a number not below 0)"},
        BadProfile{R"({"seed": -1})", R"(key "seed" must be an integer from 0 to 4294967295)"},
        BadProfile{R"({"faults": {}})", R"(key "faults" must be an array of objects)"},
        BadProfile{R"({"faults": [{"call": 1}]})", R"(key "faults[0].operation" is missing)"},
        BadProfile{R"({"faults": [{"operation": "Chanel.TriggerSingleSweep"}]})",
                   R"(key "faults[0].operation" names no operation of the simulated analyzer)"},
        BadProfile{R"({"faults": [{"operation": "Channel.TriggerSingleSweep", "call": 0}]})",
                   R"(key "faults[0].call" must be an integer from 1)"},
        BadProfile{R"({"faults": [{"operation": "App.Preset", "repeat": "yes"}]})",
                   R"(key "faults[0].repeat" must be true or false)"},
        BadProfile{R"({"faults": [{"operation": "App.Preset", "when": 1}]})",
                   R"(key "faults[0].when" is not known)"},
        BadProfile{R"({"resources": "TCPIP0::x"})",
                   R"(key "resources" must be an array of strings)"}));

// A file that cannot be opened is refused with its path followed by "cannot be read".
TEST(Profile, MissingFileIsRefusedNamingTheFile) {
    try {
        SimulatedAnalyzer::loadProfile(QStringLiteral("/nonexistent/x.json"));
        FAIL();
    } catch (const ProfileError& e) {
        EXPECT_TRUE(e.description().startsWith(u"profile /nonexistent/x.json: cannot be read"))
            << e.what();
    }
}

// At least three profiles must be shipped, and a profile that fails names itself in the failure
// output.
TEST(Profile, EveryShippedProfileLoads) {
    const QStringList names =
        QDir(QStringLiteral(MARLIX_SOURCE_DIR "/profiles")).entryList({QStringLiteral("*.json")});
    EXPECT_GE(names.size(), 3);
    for (const QString& name : names)
        EXPECT_NO_THROW(SimulatedAnalyzer::loadProfile(ProfilePath(name.toLatin1().constData())))
            << name.toStdString();
}

// Both the shipped healthy profile and an empty object equal the built-in profile, so every key's
// default is the healthy 2-port value.
TEST(Profile, HealthyTwoPortProfileIsTheBuiltInOne) {
    EXPECT_EQ(*SimulatedAnalyzer::loadProfile(ProfilePath("healthy-2port.json")),
              *SimulatedAnalyzer::builtInProfile());
    EXPECT_EQ(*SimulatedAnalyzer::parseProfile("{}", "empty"),
              *SimulatedAnalyzer::builtInProfile());
}

TEST(Profile, FourPortProfileReachesAbove20GHzWithAFastSweepOption) {
    const auto p = SimulatedAnalyzer::loadProfile(ProfilePath("healthy-4port-26g.json"));
    EXPECT_EQ(p->ports, 4);
    EXPECT_EQ(p->maxFrequency, 26.5e9);
    EXPECT_EQ(p->presetStopFrequency, 26.5e9);
    // Option "104" is in this profile's options text.
    EXPECT_TRUE(p->options.contains(u"104"));
}

// The identity must have four comma-separated fields. The second must be one of the listed models,
// the third must sort before "MY61203957", and the options must contain "103" or "104".
TEST(Profile, DefaultIdentityIsAKnownModelWhoseSweepStabilityTestRuns) {
    const QStringList fields = SimulatedAnalyzer::builtInProfile()->identity.split(u',');
    ASSERT_EQ(fields.size(), 4);
    const QStringList models{"T4410A", "T4411A", "T4412A", "T4413A", "T4414A", "T4415A",
                             "W4410A", "W4411A", "W4412A", "W4413A", "W4414A", "W4415A"};
    EXPECT_TRUE(models.contains(fields[1]));
    EXPECT_LT(fields[2].compare(QStringLiteral("MY61203957")), 0);
    const QString options = SimulatedAnalyzer::builtInProfile()->options;
    EXPECT_TRUE(options.contains(u"103") || options.contains(u"104"));
}

// Keys left out are filled in: presetStopFrequency follows maxFrequency (13.5e9), and 6 ports give
// 12 receivers. Only b3's level is overridden to -2, while its other two fields keep 1.24 and 4.6.
// Power limits are padded to one entry per port, and the given entry keeps 30 as its second field.
TEST(Profile, DefaultsAndCompletion) {
    const auto p = SimulatedAnalyzer::parseProfile(R"({"ports": 6, "maxFrequency": 13.5e9,
        "receivers": {"b3": {"level": -2}}, "powerLimits": [{"enabled": true}]})",
                                                   "p.json");
    EXPECT_EQ(p->presetStopFrequency, 13.5e9);
    // 300e3 is also the lowest value a profile may give for the preset stop frequency.
    EXPECT_EQ(p->presetStartFrequency, 300e3);
    EXPECT_EQ(p->receivers.size(), 12);
    EXPECT_EQ(p->receiver("b3"), (ReceiverProfile{-2, 1.24, 4.6}));
    EXPECT_EQ(p->receiver("a6"), Profile::defaultReceiver(true));
    ASSERT_EQ(p->powerLimits.size(), 6);
    EXPECT_EQ(p->powerLimits[0], (PortPowerLimit{true, 30}));
    EXPECT_EQ(p->powerLimits[5], PortPowerLimit{});
    EXPECT_EQ(p->hwerr, QStringList{"0"});
    EXPECT_TRUE(p->resources.isEmpty());
}

// An abus array is joined with commas, its numbers written like the journal's (5e-06). An abus
// string is kept as it is, quotes included. Whole-number hwerr entries become their integer text,
// and string entries such as "junk" are kept.
TEST(Profile, AbusArrayIsJoinedAndStringKept) {
    EXPECT_EQ(SimulatedAnalyzer::parseProfile(R"({"abus": [32768, 1.5, -4.2, 5e-06]})", "a")->abus,
              "32768,1.5,-4.2,5e-06");
    EXPECT_EQ(SimulatedAnalyzer::parseProfile(R"({"abus": "\"1,2,x\""})", "a")->abus, "\"1,2,x\"");
    EXPECT_EQ(
        SimulatedAnalyzer::parseProfile(R"({"hwerr": [0, 4294967295, "junk", -1]})", "h")->hwerr,
        (QStringList{"0", "4294967295", "junk", "-1"}));
}

// Two ports give eight names, R1 to R4 and A to D; 5 ports give 10 names, and 12 ports end with
// b12. R4 is a reference receiver and C is port 3. Lower-case "r1", names beyond the port count,
// port 0, leading zeros, a sign, and the letter forms at 12 ports are all refused.
TEST(Receivers, NamesFollowThePortCount) {
    EXPECT_EQ(ReceiverNames(2), (QStringList{"R1", "R2", "R3", "R4", "A", "B", "C", "D"}));
    EXPECT_EQ(ReceiverNames(5).size(), 10);
    EXPECT_EQ(ReceiverNames(12).constLast(), "b12");
    const auto b12 = ParseReceiverName("b12", 12);
    ASSERT_TRUE(b12);
    EXPECT_FALSE(b12->reference);
    EXPECT_EQ(b12->port, 12);
    EXPECT_TRUE(ParseReceiverName("R4", 2)->reference);
    EXPECT_EQ(ParseReceiverName("C", 4)->port, 3);
    for (const char* bad : {"R5", "E", "a1", "r1", ""})
        EXPECT_FALSE(ParseReceiverName(bad, 4)) << bad;
    for (const char* bad : {"b13", "a0", "a01", "b+1", "A", "c1"})
        EXPECT_FALSE(ParseReceiverName(bad, 12)) << bad;
}

}  // namespace
}  // namespace marlix::sim
