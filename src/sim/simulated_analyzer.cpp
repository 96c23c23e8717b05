/*
 * Implements the factory behind the simulated backend. It creates one shared State from a profile
 * and hands the application and configurator objects that State. A profile comes from a JSON file,
 * JSON bytes or the built-in default, and fromEnvironment picks between them from environment
 * variables. Object creation checks the program identifier after counting a possible profile
 * fault. The remaining methods describe the target for messages and expose the journal and the
 * window title.
 */
#include "sim/simulated_analyzer.h"

#include <QFile>

#include "sim/profile.h"
#include "sim/sim_objects.h"
#include "sim/sim_state.h"

namespace marlix::sim {

namespace {

// The only two program identifiers the factory accepts, compared without regard to case.
const QString kApplicationProgId = QStringLiteral("CalvoraTavin620X.Application");
const QString kConfiguratorProgId = QStringLiteral("VNAconfigurator.VNAconfigurator");

void CheckProgId(const QString& progId, const QString& expected) {
    // Program identifiers are not case-sensitive.
    if (progId.compare(expected, Qt::CaseInsensitive) != 0)
        throw AnalyzerError(
            QStringLiteral("Cannot create object \"%1\": the simulated analyzer offers \"%2\" "
                           "and \"%3\"")
                .arg(progId, kApplicationProgId, kConfiguratorProgId));
}

}  // namespace

SimulatedAnalyzer::SimulatedAnalyzer(std::shared_ptr<const Profile> profile,
                                     const QString& journalPath)
    : state_(std::make_shared<State>(std::move(profile), journalPath)) {}

SimulatedAnalyzer::~SimulatedAnalyzer() = default;

std::unique_ptr<SimulatedAnalyzer> SimulatedAnalyzer::fromEnvironment() {
    const QString profilePath = qEnvironmentVariable("MARLIX_ANALYZER");
    // An unset or empty variable selects the built-in profile. An empty journal path keeps the
    // journal in memory only.
    auto analyzer = std::make_unique<SimulatedAnalyzer>(
        profilePath.isEmpty() ? builtInProfile() : loadProfile(profilePath),
        qEnvironmentVariable("MARLIX_ANALYZER_JOURNAL"));
    // Recording the path lets describe() name the profile file. An empty path makes it say
    // "built-in profile".
    analyzer->setProfileSource(profilePath);
    return analyzer;
}

std::shared_ptr<const Profile> SimulatedAnalyzer::parseProfile(const QByteArray& json,
                                                               const QString& source) {
    return std::make_shared<const Profile>(ParseProfileJson(json, source));
}

std::shared_ptr<const Profile> SimulatedAnalyzer::loadProfile(const QString& path) {
    QFile file(path);
    // A file that cannot be opened raises ProfileError with the path and Qt's error text. Content
    // errors come from parseProfile.
    if (!file.open(QIODevice::ReadOnly))
        throw ProfileError(
            QStringLiteral("profile %1: cannot be read: %2").arg(path, file.errorString()));
    return parseProfile(file.readAll(), path);
}

std::shared_ptr<const Profile> SimulatedAnalyzer::builtInProfile() {
    Profile p;
    // complete() is run on a default Profile, as the profile parser's result presumably is too.
    p.complete();
    return std::make_shared<const Profile>(std::move(p));
}

// Creating an object is not an operation of the application, so it is not
// journaled; it is counted, and can fail, as "App.CreateObject" and
// "Configurator.CreateObject".
std::shared_ptr<AnalyzerApplication> SimulatedAnalyzer::CreateApplication(const QString& progId) {
    // The fault check comes before the identifier check, so a configured fault fires even for a
    // wrong identifier. Neither failure writes a journal line.
    if (const auto fault = state_->faults.call(QStringLiteral("App.CreateObject")))
        throw AnalyzerError(*fault);
    CheckProgId(progId, kApplicationProgId);
    return std::make_shared<SimApplication>(state_);
}

std::shared_ptr<Configurator> SimulatedAnalyzer::CreateConfigurator(const QString& progId) {
    if (const auto fault = state_->faults.call(QStringLiteral("Configurator.CreateObject")))
        throw AnalyzerError(*fault);
    CheckProgId(progId, kConfiguratorProgId);
    return std::make_shared<SimConfigurator>(state_);
}

QString SimulatedAnalyzer::describe(const QString& resource) const {
    const QString profile = profileSource_.isEmpty()
                                ? QStringLiteral("built-in profile")
                                : QStringLiteral("profile ") + profileSource_;
    // An empty resource gets the generic description. Any other resource is checked
    // case-insensitively against the profile's resource list.
    if (resource.isEmpty()) return QStringLiteral("the simulated analyzer, %1").arg(profile);
    // Said before connecting, so it must not promise what the configurator refuses.
    if (!state_->profile->resources.contains(resource, Qt::CaseInsensitive))
        return QStringLiteral("\"%1\", which is neither a network resource nor a name the "
                              "simulated analyzer knows (%2)")
            .arg(resource, profile);
    return QStringLiteral("the simulated analyzer as \"%1\", %2").arg(resource, profile);
}

// Without this call, journal() throws std::logic_error, as the header states.
void SimulatedAnalyzer::keepJournal() { state_->journal.keepLines(); }

const QStringList& SimulatedAnalyzer::journal() const { return state_->journal.lines(); }

QString SimulatedAnalyzer::windowTitle() const { return state_->windowTitle; }

}  // namespace marlix::sim
