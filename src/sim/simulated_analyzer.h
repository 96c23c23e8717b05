#pragma once

// The simulated analyzer application: the default backend, a stand-in for
// the analyzer's measurement application with the same objects and
// operations, driven by a JSON profile, recording every call in a journal.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>

#include "instrument/analyzer_interface.h"

namespace marlix::sim {

struct Profile;  // defined in sim/profile.h

// A profile that cannot be used: names the file and the key.
class ProfileError : public Failure {
  public:
    using Failure::Failure;
};

class SimulatedAnalyzer : public AnalyzerFactory {
  public:
    // journalPath empty: the journal is kept in memory only.
    explicit SimulatedAnalyzer(std::shared_ptr<const Profile> profile,
                               const QString& journalPath = {});
    ~SimulatedAnalyzer() override;

    // The profile in MARLIX_ANALYZER (built-in when unset), journal in
    // MARLIX_ANALYZER_JOURNAL. Throws ProfileError.
    static std::unique_ptr<SimulatedAnalyzer> fromEnvironment();
    // Throws ProfileError naming `source` and the offending key.
    static std::shared_ptr<const Profile> parseProfile(const QByteArray& json,
                                                       const QString& source);
    static std::shared_ptr<const Profile> loadProfile(const QString& path);
    static std::shared_ptr<const Profile> builtInProfile();

    std::shared_ptr<AnalyzerApplication> CreateApplication(const QString& progId) override;
    std::shared_ptr<Configurator> CreateConfigurator(const QString& progId) override;
    QString describe(const QString& resource) const override;
    // Where the profile came from, for describe(); empty: the built-in one.
    void setProfileSource(const QString& path) { profileSource_ = path; }

    // Keeps every journal line from now on, for journal(). Only tests ask:
    // the program itself keeps none.
    void keepJournal();
    // The journal lines since keepJournal(), in order, as written to the
    // journal file. Throws std::logic_error without keepJournal().
    const QStringList& journal() const;

    struct State;  // the simulated instrument, shared by its objects (sim/sim_state.h)
    const State& state() const { return *state_; }
    // The instrument itself, for its SCPI server: commands reach it as the
    // operations they carry out, without automation objects in between.
    std::shared_ptr<State> sharedState() const { return state_; }
    // The title last given to the application's active window.
    QString windowTitle() const;

  private:
    std::shared_ptr<State> state_;
    QString profileSource_;
};

}  // namespace marlix::sim
