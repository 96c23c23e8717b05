// Selecting the simulated analyzer through the environment.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "sim/profile.h"
#include "sim/sim_state.h"
#include "sim/simulated_analyzer.h"

namespace marlix::sim {
namespace {

// Sets the two variables for one test and clears them afterwards.
class Environment : public ::testing::Test {
  protected:
    // Both variables are cleared after every test, because the process environment is shared by
    // every test in the binary and a leftover profile or journal path would change what
    // fromEnvironment picks in a later test.
    void TearDown() override {
        qunsetenv("MARLIX_ANALYZER");
        qunsetenv("MARLIX_ANALYZER_JOURNAL");
    }
    QTemporaryDir dir;
};

// The variables are cleared again here so this test does not depend on the order tests run in.
// With no journal path, lines are only kept once keepJournal is called, which leaves exactly the
// one Preset line.
TEST_F(Environment, UnsetMeansTheBuiltInProfileAndNoJournalFile) {
    qunsetenv("MARLIX_ANALYZER");
    qunsetenv("MARLIX_ANALYZER_JOURNAL");
    const auto sim = SimulatedAnalyzer::fromEnvironment();
    EXPECT_EQ(*sim->state().profile, *SimulatedAnalyzer::builtInProfile());
    sim->keepJournal();
    sim->CreateApplication("CalvoraTavin620X.Application")->Preset();
    EXPECT_EQ(sim->journal(), QStringList{"App.Preset()"});
}

TEST_F(Environment, ProfileAndJournalFromTheVariables) {
    const QString journal = dir.filePath("journal.txt");
    // The hwerr list of "0" then "1" is what tells the demo profile apart from the built-in one.
    qputenv("MARLIX_ANALYZER", MARLIX_SOURCE_DIR "/profiles/faulty-demo.json");
    qputenv("MARLIX_ANALYZER_JOURNAL", journal.toUtf8());
    const auto sim = SimulatedAnalyzer::fromEnvironment();
    EXPECT_EQ(sim->state().profile->hwerr, (QStringList{"0", "1"}));
    sim->CreateApplication("CalvoraTavin620X.Application")->Preset();
    QFile file(journal);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "App.Preset()\n");
}

// The key is misspelt on purpose: an unknown key must be refused by name, with the file's path in
// the description, and not silently ignored.
TEST_F(Environment, BadProfileIsRefused) {
    const QString path = dir.filePath("bad.json");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"ports": 2, "sourcePowr": -5})");
    file.close();
    qputenv("MARLIX_ANALYZER", path.toUtf8());
    try {
        SimulatedAnalyzer::fromEnvironment();
        FAIL();
    } catch (const ProfileError& e) {
        EXPECT_EQ(e.description(),
                  QStringLiteral("profile %1: key \"sourcePowr\" is not a profile key").arg(path));
    }
}

}  // namespace
}  // namespace marlix::sim
