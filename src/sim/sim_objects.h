/*
 * Declares the automation objects handed to callers, each a thin proxy that holds only a shared
 * pointer to the one State. Every operation runs through State::call, which journals it, applies
 * any profile fault, and reads or changes the shared settings. Because the objects keep no
 * settings of their own, any number of them can exist at once and all see the same instrument. The
 * SimApplication and the SimConfigurator come from the SimulatedAnalyzer factory. SimApplication's
 * getters return the channel, measurement, window, limits, folders and parser objects. Each type's
 * kJournalName is how the journal names an object returned by a call.
 */
#pragma once

// The automation objects of the simulated analyzer. Each is a thin view on
// the shared State: it journals the call, counts it for the profile's faults
// and changes or reads the State. Objects handed out earlier stay usable
// after a preset, as they do in the application.

#include <memory>

#include "instrument/analyzer_interface.h"
#include "sim/simulated_analyzer.h"

namespace marlix::sim {

using StatePtr = std::shared_ptr<SimulatedAnalyzer::State>;

class SimApplication : public AnalyzerApplication {
  public:
    // When a call returns a shared pointer to this type, ResultText writes this name into the
    // journal line as the result.
    static constexpr const char* kJournalName = "App";
    // Takes shared ownership of the state. The State therefore lives as long as any object built
    // on it does, even after the factory is destroyed.
    explicit SimApplication(StatePtr s) : s_(std::move(s)) {}

    void SetApplicationSwitch(bool on) override;
    void Preset() override;
    void ShowUiElement(int element, bool visible) override;
    void SetApplicationVisible(bool visible) override;
    void SetApplicationOption(bool on) override;
    std::shared_ptr<ScpiParser> GetScpiParser() override;
    std::shared_ptr<Channel> GetActiveChannel() override;
    std::shared_ptr<Measurement> GetActiveMeasurement() override;
    std::shared_ptr<AnalyzerWindow> GetActiveWindow() override;
    std::shared_ptr<PowerLimits> GetPowerLimits() override;
    std::shared_ptr<SystemFolders> GetSystemFolders() override;
    QString GetIdentity() override;
    QString GetOptions() override;
    int GetNumberOfPorts() override;
    // Takes a channel, a receiver, a source port and a window number, matching the fields of a
    // CreatedMeasurement entry.
    void CreateMeasurement(int channel, const QString& receiver, int sourcePort,
                           int window) override;

  private:
    StatePtr s_;
};

class SimConfigurator : public Configurator {
  public:
    static constexpr const char* kJournalName = "Configurator";
    explicit SimConfigurator(StatePtr s) : s_(std::move(s)) {}
    // Returns an application object for a named resource. The SimulatedAnalyzer::describe text
    // checks names against the same profile resource list, case-insensitively.
    std::shared_ptr<AnalyzerApplication> automationInterface(const QString& resource) override;

  private:
    StatePtr s_;
};

class SimFolders : public SystemFolders {
  public:
    static constexpr const char* kJournalName = "Folders";
    explicit SimFolders(StatePtr s) : s_(std::move(s)) {}
    QString DirectoryPath(int index) override;

  private:
    StatePtr s_;
};

class SimParser : public ScpiParser {
  public:
    static constexpr const char* kJournalName = "Parser";
    explicit SimParser(StatePtr s) : s_(std::move(s)) {}
    QString Execute(const QString& command) override;

  private:
    StatePtr s_;
};

class SimWindow : public AnalyzerWindow {
  public:
    static constexpr const char* kJournalName = "Window";
    explicit SimWindow(StatePtr s) : s_(std::move(s)) {}
    void SetWindowTitle(const QString& title) override;

  private:
    StatePtr s_;
};

class SimLimits : public PowerLimits {
  public:
    static constexpr const char* kJournalName = "Limits";
    explicit SimLimits(StatePtr s) : s_(std::move(s)) {}
    bool GetPortPowerLimitEnabled(int port) override;
    double GetPortPowerLimit(int port) override;
    void SetPortPowerLimitEnabled(int port, bool enabled) override;

  private:
    StatePtr s_;
};

class SimChannel : public Channel {
  public:
    static constexpr const char* kJournalName = "Channel";
    explicit SimChannel(StatePtr s) : s_(std::move(s)) {}

    void SetStartFrequency(double hz) override;
    void SetStopFrequency(double hz) override;
    void SetCenterFrequency(double hz) override;
    void SetSpan(double hz) override;
    void SetCwFrequency(double hz) override;
    double GetStopFrequency() override;
    void SetIfBandwidth(double hz) override;
    void SetNumberOfPoints(int points) override;
    void SetSweepType(int type) override;
    double GetPortPower(int port) override;
    void SetPortPower(int port, double dbm) override;
    void SetChannelSwitch(bool on) override;
    void TriggerSingleSweep(bool wait) override;
    void SetSweepGenerationMode(int mode) override;
    void SetDwellTime(double seconds) override;
    void SetAveraging(bool on) override;
    void SetAveragingFactor(int factor) override;
    void RestartAveraging() override;
    void TriggerSweeps(int count, bool wait) override;
    void SetFastSweepMode(bool on) override;
    void SetExtendedChannelSetting(int setting) override;

  private:
    // Sets start and stop around a centre, narrowing the span to the range.
    void setCenterSpan(double center, double span);
    // Shared with every other object built on the same instrument, so settings written here are
    // read by the measurement's sweeps.
    StatePtr s_;
};

class SimMeasurement : public Measurement {
  public:
    static constexpr const char* kJournalName = "Measurement";
    explicit SimMeasurement(StatePtr s) : s_(std::move(s)) {}

    void SetParameter(const QString& receiver, int sourcePort) override;
    double GetTraceMean() override;
    double GetTracePeakToPeak() override;
    void SetTraceMath(int mode) override;
    void StoreTraceToMemory() override;
    std::shared_ptr<TraceDisplay> GetTraceDisplay() override;
    // Returns a fresh SimMarker for a number from 1 to kMaxMarkers, and throws AnalyzerError
    // outside that range.
    std::shared_ptr<Marker> GetMarker(int number) override;

  private:
    StatePtr s_;
};

class SimDisplay : public TraceDisplay {
  public:
    static constexpr const char* kJournalName = "Display";
    explicit SimDisplay(StatePtr s) : s_(std::move(s)) {}
    void SetScalePerDivision(double db) override;
    void SetReferencePosition(double division) override;

  private:
    StatePtr s_;
};

class SimMarker : public Marker {
  public:
    static constexpr const char* kJournalName = "Marker";
    // The number is not checked here: a SimMarker is expected to come from
    // SimMeasurement::GetMarker, which does the check.
    SimMarker(StatePtr s, int number) : s_(std::move(s)), number_(number) {}
    void SearchMinimum() override;
    void SearchMaximum() override;
    double GetMarkerValue(int part) override;

  private:
    StatePtr s_;
    // The key into MeasurementState::markerPoint. Two markers made with the same number share one
    // position.
    int number_;
};

}  // namespace marlix::sim
