// The application object and the small objects it hands out.

#include <QDir>

#include "instrument/scpi_backend.h"
#include "sim/sim_objects.h"
#include "sim/sim_state.h"

namespace marlix::sim {

// The keys passed to call() by the setters match the getters in scpi_settings.cpp, so querying a
// setting reads back what its setter stored.
void SimApplication::SetApplicationSwitch(bool on) {
    s_->call("App.SetApplicationSwitch", {on}, [&] { s_->applicationSwitch = on; });
}

void SimApplication::Preset() {
    s_->call("App.Preset", {}, [&] { s_->preset(); });
}

void SimApplication::ShowUiElement(int element, bool visible) {
    // Elements are numbered from 1 to kUiElements. The check runs inside the call, so a refused
    // element leaves the map unchanged.
    s_->call("App.ShowUiElement", {element, visible}, [&] {
        if (element < 1 || element > kUiElements)
            throw AnalyzerError(
                QStringLiteral("User interface element %1 does not exist (1 to %2)")
                    .arg(element)
                    .arg(kUiElements));
        s_->uiElements.insert(element, visible);
    });
}

void SimApplication::SetApplicationVisible(bool visible) {
    s_->call("App.SetApplicationVisible", {visible}, [&] { s_->applicationVisible = visible; });
}

void SimApplication::SetApplicationOption(bool on) {
    s_->call("App.SetApplicationOption", {on}, [&] { s_->applicationOption = on; });
}

// Each Get returns a new object holding the same state pointer, so all of them act on one
// instrument.
std::shared_ptr<ScpiParser> SimApplication::GetScpiParser() {
    return s_->call("App.GetScpiParser", {}, [&] { return std::make_shared<SimParser>(s_); });
}

std::shared_ptr<Channel> SimApplication::GetActiveChannel() {
    return s_->call("App.GetActiveChannel", {}, [&] { return std::make_shared<SimChannel>(s_); });
}

std::shared_ptr<Measurement> SimApplication::GetActiveMeasurement() {
    return s_->call("App.GetActiveMeasurement", {},
                    [&] { return std::make_shared<SimMeasurement>(s_); });
}

std::shared_ptr<AnalyzerWindow> SimApplication::GetActiveWindow() {
    return s_->call("App.GetActiveWindow", {}, [&] { return std::make_shared<SimWindow>(s_); });
}

std::shared_ptr<PowerLimits> SimApplication::GetPowerLimits() {
    return s_->call("App.GetPowerLimits", {}, [&] { return std::make_shared<SimLimits>(s_); });
}

std::shared_ptr<SystemFolders> SimApplication::GetSystemFolders() {
    return s_->call("App.GetSystemFolders", {}, [&] { return std::make_shared<SimFolders>(s_); });
}

// The identity, options and number of ports are read from the profile, not from the changeable
// state.
QString SimApplication::GetIdentity() {
    return s_->call("App.GetIdentity", {}, [&] { return s_->profile->identity; });
}

QString SimApplication::GetOptions() {
    return s_->call("App.GetOptions", {}, [&] { return s_->profile->options; });
}

int SimApplication::GetNumberOfPorts() {
    return s_->call("App.GetNumberOfPorts", {}, [&] { return s_->profile->ports; });
}

void SimApplication::CreateMeasurement(int channel, const QString& receiver, int sourcePort,
                                       int window) {
    // Every check runs before anything is stored, so a refused measurement leaves the list
    // unchanged. Only channel 1 is accepted, and the list is capped at kMaxMeasurements.
    s_->call("App.CreateMeasurement", {channel, receiver, sourcePort, window}, [&] {
        if (channel != 1)
            throw AnalyzerError(
                QStringLiteral("Channel %1 does not exist: the analyzer has channel 1 only")
                    .arg(channel));
        if (window < 1) throw AnalyzerError(QStringLiteral("Window %1 is not valid").arg(window));
        s_->checkReceiver(receiver);
        s_->checkPort(sourcePort);
        if (s_->measurements.size() >= kMaxMeasurements)
            throw AnalyzerError(
                QStringLiteral("No more than %1 measurements: preset the analyzer or delete some")
                    .arg(kMaxMeasurements));
        s_->measurements << CreatedMeasurement{channel, receiver, sourcePort, window};
    });
}

std::shared_ptr<AnalyzerApplication> SimConfigurator::automationInterface(const QString& resource) {
    return s_->call("Configurator.automationInterface", {resource}, [&] {
        // Only the names the profile lists: a mistyped instrument name must
        // never end in a check of the simulator that reads as the analyzer's.
        const QStringList& known = s_->profile->resources;
        // The resource name is matched without regard to case. The error names both the network
        // form and the listed names, so the caller sees which names would work.
        if (!known.contains(resource, Qt::CaseInsensitive))
            throw AnalyzerError(
                QStringLiteral("No analyzer is known by the resource name \"%1\". Marlix takes "
                               "%2 for an analyzer on the network, or a name the simulated "
                               "analyzer's profile lists under \"resources\" (%3)")
                    .arg(resource, QLatin1String(kSocketResourceForm),
                         known.isEmpty()
                             ? QStringLiteral("this profile lists none")
                             : QStringLiteral("\"%1\"").arg(known.join(QStringLiteral("\", \"")))));
        return std::make_shared<SimApplication>(s_);
    });
}

QString SimFolders::DirectoryPath(int index) {
    return s_->call("Folders.DirectoryPath", {index}, [&] {
        // Only folder index 0 is known. The data directory is created when the profile gives no
        // path of its own.
        if (index != 0)
            throw AnalyzerError(QStringLiteral("Folder index %1 is not known").arg(index));
        // The application's own data folder exists once it has run.
        if (s_->profile->directoryPath.isEmpty()) QDir().mkpath(s_->profile->directory());
        return s_->profile->directory();
    });
}

// Hands the whole command text to ExecuteScpi on the shared state and returns its reply.
QString SimParser::Execute(const QString& command) {
    return s_->call("Parser.Execute", {command}, [&] { return ExecuteScpi(*s_, command); });
}

void SimWindow::SetWindowTitle(const QString& title) {
    s_->call("Window.SetWindowTitle", {title}, [&] { s_->windowTitle = title; });
}

// Ports are numbered from 1. checkPort throws before the index port - 1 is used.
bool SimLimits::GetPortPowerLimitEnabled(int port) {
    return s_->call("Limits.GetPortPowerLimitEnabled", {port}, [&] {
        s_->checkPort(port);
        return s_->powerLimits[port - 1].enabled;
    });
}

double SimLimits::GetPortPowerLimit(int port) {
    return s_->call("Limits.GetPortPowerLimit", {port}, [&] {
        s_->checkPort(port);
        return s_->powerLimits[port - 1].level;
    });
}

void SimLimits::SetPortPowerLimitEnabled(int port, bool enabled) {
    s_->call("Limits.SetPortPowerLimitEnabled", {port, enabled}, [&] {
        s_->checkPort(port);
        s_->powerLimits[port - 1].enabled = enabled;
    });
}

}  // namespace marlix::sim
