// Replies of the SCPI parser.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "sim_fixture.h"

namespace marlix::sim {
namespace {

using testing::PokeStage;
using testing::Sim;

TEST(Scpi, ErrorQueueDrainsThenReportsNoError) {
    // Queue entries are returned in order and verbatim, even a malformed "x". After that comes
    // "+0,\"No error\"".
    Sim sim(R"({"errorQueue": ["-221,\"Settings conflict\"", "+203,\"Source unleveled\"", "x"]})");
    // The connection drains until a reply begins with "+0": four requests.
    QStringList replies;
    // The do-while loop asks once before testing, so three queued entries take four requests.
    do replies << sim.parser->Execute("system:error?");
    while (!replies.constLast().startsWith(u"+0"));
    EXPECT_EQ(replies, (QStringList{R"(-221,"Settings conflict")", R"(+203,"Source unleveled")",
                                    "x", R"(+0,"No error")"}));
    // The abbreviated uppercase form is accepted, and an empty queue keeps answering "No error".
    EXPECT_EQ(sim.parser->Execute("SYST:ERR?"), R"(+0,"No error")");
}

TEST(Scpi, ClearStatusRepliesEmptyAndClearsTheQueue) {
    Sim sim(R"({"errorQueue": ["-100,\"Command error\""]})");
    // *CLS replies with an empty string and empties the queue.
    EXPECT_EQ(sim.parser->Execute("*CLS"), "");
    EXPECT_EQ(sim.parser->Execute("system:error?"), R"(+0,"No error")");
}

TEST(Scpi, UnknownCommandRepliesEmptyAndQueuesAnError) {
    Sim sim;
    // An unknown header replies empty and queues -113.
    EXPECT_EQ(sim.parser->Execute("DIAG:FROB?"), "");
    EXPECT_EQ(sim.parser->Execute("system:error?"), R"(-113,"Undefined header")");
    // abus with argument 2 also replies empty and queues -222. Each error query pops one of these.
    EXPECT_EQ(sim.parser->Execute("DIAG:abus? 2"), "");
    EXPECT_EQ(sim.parser->Execute("system:error?"), R"(-222,"Data out of range")");
    EXPECT_EQ(sim.parser->Execute("system:error?"), R"(+0,"No error")");
}

TEST(Scpi, MaximumFrequencyReadsBackExactly) {
    struct Case {
        const char* profile;
        double max;
        const char* reply;
    };
    for (const Case& c :
         {Case{"{}", 9e9, "+9.00000000000E+009"},
          Case{R"({"maxFrequency": 26.5e9})", 26.5e9, "+2.65000000000E+010"},
          Case{R"({"maxFrequency": 8500000000.25})", 8500000000.25, "+8.50000000025E+009"},
          Case{R"({"maxFrequency": 1.2345678901234567e9})", 1.2345678901234567e9,
               "+1.2345678901234567E+009"}}) {
        Sim sim(QString::fromUtf8(c.profile));
        const QString reply = sim.parser->Execute("sens:freq:stop? MAX");
        EXPECT_EQ(reply, c.reply);
        EXPECT_EQ(reply.toDouble(), c.max);
    }
    Sim sim;
    sim.preset();
    sim.channel->SetStopFrequency(3e9);
    // The long form with a channel suffix reads the stop frequency that was set, not the maximum.
    EXPECT_EQ(sim.parser->Execute("SENSE1:FREQUENCY:STOP?"), "+3.00000000000E+009");
}

TEST(Scpi, AbusDefaultIs24ReadingsInsideTheSystemLimits) {
    struct Limit {
        double low, high;
    };
    // Each of the 24 default readings must lie within its own low/high pair, taken in order.
    const Limit limits[24] = {
        {32750, 32800}, {1, 2},       {49000, 49350}, {1.7, 1.9},     {11.5, 12.1}, {1.4, 1.7},
        {10, 70},       {0.3, 0.8},   {1.1, 1.3},     {10, 70},       {21, 24},     {14.5, 15.5},
        {-4.4, -4},     {5.2, 5.6},   {-6.9, -6.1},   {-15.5, -14.5}, {1.1, 1.3},   {3.1, 3.4},
        {23.5, 25.5},   {15.7, 16.9}, {-5.3, -4.9},   {5.9, 6.5},     {-7.8, -7.2}, {-17.2, -15.8}};
    Sim sim;
    const QStringList readings = sim.parser->Execute("DIAG:abus? 1").split(u',');
    ASSERT_EQ(readings.size(), 24);
    for (int i = 0; i < 24; ++i) {
        // Readings and bounds are both compared as float, so bounds such as 1.1 are held to the
        // same precision as the parsed reading.
        const float r = readings[i].toFloat();
        EXPECT_GE(r, float(limits[i].low)) << i;
        EXPECT_LE(r, float(limits[i].high)) << i;
    }
}

TEST(Scpi, AbusFromTheProfile) {
    // An abus array is comma-joined without spaces.
    EXPECT_EQ(Sim(R"({"abus": [32768, 1.5, 12.6]})").parser->Execute("DIAG:abus? 1"),
              "32768,1.5,12.6");
    // A string abus is returned exactly as written, with its quotes and trailing text.
    EXPECT_EQ(Sim(R"({"abus": "\"32768,1.5\",junk"})").parser->Execute("DIAG:abus? 1"),
              "\"32768,1.5\",junk");
}

TEST(Scpi, HardwareErrorRepliesInTurnThenTheLastRepeats) {
    Sim sim(R"({"hwerr": [0, 1, "bad", 3]})");
    QStringList replies;
    for (int i = 0; i < 6; ++i) replies << sim.parser->Execute("diag:hwerr?");
    // Replies follow the list, including the non-numeric "bad", and the last entry repeats once
    // the list runs out.
    EXPECT_EQ(replies, (QStringList{"0", "1", "bad", "3", "3", "3"}));
    // With no hwerr in the profile, the reply is "0".
    EXPECT_EQ(Sim().parser->Execute("diag:hwerr?"), "0");
}

TEST(Scpi, HelpFileInQuotesWithALineFeedFromTheProfileNeverTheBuildFolder) {
    QTemporaryDir data;
    Sim sim(QStringLiteral(R"({"directoryPath": "%1"})").arg(data.path()));
    const QString reply = sim.parser->Execute("DIAG:HELP:FILE?");
    ASSERT_TRUE(reply.startsWith(u'"'));
    ASSERT_TRUE(reply.endsWith(u"\"\n"));
    // The shipped page, put in the application's data folder.
    const QString path = reply.mid(1, reply.size() - 3);
    EXPECT_EQ(path, data.path() + "/help/marlix-help.html");
    // The path comes from the profile's directoryPath, never from the source folder, and the page
    // there must match the copy under profiles/help byte for byte.
    EXPECT_FALSE(reply.contains(QStringLiteral(MARLIX_SOURCE_DIR)));
    QFile page(path), shipped(QStringLiteral(MARLIX_SOURCE_DIR "/profiles/help/marlix-help.html"));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly) && shipped.open(QIODevice::ReadOnly));
    EXPECT_EQ(page.readAll(), shipped.readAll());

    Sim named(R"({"helpFile": "C:/Program Files/Analyzer/help.chm"})");
    // A named helpFile is returned verbatim in quotes, followed by a line feed.
    EXPECT_EQ(named.parser->Execute("DIAG:HELP:FILE?"), "\"C:/Program Files/Analyzer/help.chm\"\n");
}

TEST(Scpi, IdentityAndOptionQueries) {
    Sim sim;
    EXPECT_EQ(sim.parser->Execute("*IDN?"), sim.app->GetIdentity());
    // Options are matched case-insensitively, and the reply is a fixed list.
    EXPECT_EQ(sim.parser->Execute("*opt?"), "010,103,S93");
}

TEST(Scpi, PokeSetsTheAttenuatorStageOfThePortPair) {
    Sim sim(R"({"ports": 4})");
    // PokeStage replies empty. Four ports give two pair registers, and only pair 2 takes stage 5.
    EXPECT_EQ(sim.parser->Execute(PokeStage(2, 5)), "");
    const auto& stages = sim.analyzer.state().attenuatorStage;
    ASSERT_EQ(stages.size(), 2u);
    EXPECT_FALSE(stages[0].has_value());
    EXPECT_EQ(stages[1], 5);
    // This raw poke is expected to put pair 1 on stage 7.
    sim.parser->Execute("DIAG:POKE:LONG  66596,0");
    EXPECT_EQ(stages[0], 7);
    // Other registers and codes are accepted and change nothing.
    sim.parser->Execute("DIAG:POKE:LONG  66600,0");
    sim.parser->Execute("DIAG:POKE:LONG  66596,12345");
    // A four-port analyzer has no pair 3, so this poke is ignored, as are the unknown register and
    // code above it.
    sim.parser->Execute(PokeStage(3, 0));
    EXPECT_EQ(stages[0], 7);
    EXPECT_EQ(stages[1], 5);
    // The ignored pokes queue no error.
    EXPECT_EQ(sim.parser->Execute("system:error?"), R"(+0,"No error")");
    // A preset returns the attenuator to its automatic setting.
    sim.app->Preset();
    EXPECT_FALSE(stages[0].has_value());
    EXPECT_FALSE(stages[1].has_value());
}

TEST(Folders, DataDirectory) {
    Sim configured(R"({"directoryPath": "/srv/vna"})");
    // Only index 0 is served; index 1 throws AnalyzerError.
    EXPECT_EQ(configured.app->GetSystemFolders()->DirectoryPath(0), "/srv/vna");
    EXPECT_THROW(configured.app->GetSystemFolders()->DirectoryPath(1), AnalyzerError);

    QTemporaryDir home;
    // With no directoryPath in the profile, the folder comes from XDG_DATA_HOME.
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    Sim sim;
    const QString path = sim.app->GetSystemFolders()->DirectoryPath(0);
    // The variable is cleared once the path is read, so later Sims use the normal location.
    qunsetenv("XDG_DATA_HOME");
    EXPECT_EQ(path, home.path() + "/Marlix Simulated Analyzer");
    // The folder is created when it is resolved.
    EXPECT_TRUE(QDir(path).exists());
}

}  // namespace
}  // namespace marlix::sim
