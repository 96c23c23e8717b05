#pragma once

// The operations Marlix asks of the analyzer's measurement application.
// Every operation either does what it says or raises AnalyzerError carrying
// the application's description; nothing returns a partial or empty reply
// in place of a failure. Frequencies are in Hz, powers in dBm, levels in dB.

#include <QString>
#include <memory>

#include "instrument/errors.h"

namespace marlix {

class Channel;
class Measurement;
class TraceDisplay;
class Marker;
class PowerLimits;
class AnalyzerWindow;
class ScpiParser;
class SystemFolders;

// The channel the application calls active; fetched again after each preset.
class Channel {
public:
    virtual ~Channel() = default;
    virtual void SetStartFrequency(double hz) = 0;
    virtual void SetStopFrequency(double hz) = 0;
    virtual void SetCenterFrequency(double hz) = 0;
    virtual void SetSpan(double hz) = 0;
    virtual void SetCwFrequency(double hz) = 0;
    virtual double GetStopFrequency() = 0;
    virtual void SetIfBandwidth(double hz) = 0;
    virtual void SetNumberOfPoints(int points) = 0;
    // 1 = logarithmic frequency sweep, 3 = single frequency (CW).
    virtual void SetSweepType(int type) = 0;
    virtual double GetPortPower(int port) = 0;
    virtual void SetPortPower(int port, double dbm) = 0;
    virtual void SetChannelSwitch(bool on) = 0;
    // wait = true returns when the sweep is done; false starts it and returns.
    virtual void TriggerSingleSweep(bool wait) = 0;
    // 0 = stepped sweep.
    virtual void SetSweepGenerationMode(int mode) = 0;
    virtual void SetDwellTime(double seconds) = 0;
    virtual void SetAveraging(bool on) = 0;
    virtual void SetAveragingFactor(int factor) = 0;
    virtual void RestartAveraging() = 0;
    // Takes `count` sweeps; wait = true returns when all are done.
    virtual void TriggerSweeps(int count, bool wait) = 0;
    virtual void SetFastSweepMode(bool on) = 0;
    virtual void SetExtendedChannelSetting(int setting) = 0;
};

// The trace display of a measurement: affects only what the analyzer shows.
class TraceDisplay {
public:
    virtual ~TraceDisplay() = default;
    virtual void SetScalePerDivision(double db) = 0;
    virtual void SetReferencePosition(double division) = 0;
};

class Marker {
public:
    virtual ~Marker() = default;
    virtual void SearchMinimum() = 0;
    virtual void SearchMaximum() = 0;
    // The marker's stimulus-response value; `part` 1 is the response in dB.
    virtual double GetMarkerValue(int part) = 0;
};

// The measurement the application calls active.
class Measurement {
public:
    virtual ~Measurement() = default;
    // Receiver name ("R1", "A", "a3", "b3" ...) and the port that sources.
    virtual void SetParameter(const QString& receiver, int sourcePort) = 0;
    // Mean and peak-to-peak of the trace of the last sweep.
    virtual double GetTraceMean() = 0;
    virtual double GetTracePeakToPeak() = 0;
    // 0 = data only, 3 = data divided by memory (levels relative to memory).
    virtual void SetTraceMath(int mode) = 0;
    virtual void StoreTraceToMemory() = 0;
    virtual std::shared_ptr<TraceDisplay> GetTraceDisplay() = 0;
    virtual std::shared_ptr<Marker> GetMarker(int number) = 0;
};

// Global port power limits, ports numbered from 1.
class PowerLimits {
public:
    virtual ~PowerLimits() = default;
    virtual bool GetPortPowerLimitEnabled(int port) = 0;
    virtual double GetPortPowerLimit(int port) = 0;
    virtual void SetPortPowerLimitEnabled(int port, bool enabled) = 0;
};

class AnalyzerWindow {
public:
    virtual ~AnalyzerWindow() = default;
    virtual void SetWindowTitle(const QString& title) = 0;
};

// SCPI strings in, reply text out.
class ScpiParser {
public:
    virtual ~ScpiParser() = default;
    virtual QString Execute(const QString& command) = 0;
};

class SystemFolders {
public:
    virtual ~SystemFolders() = default;
    // Index 0: the application's data directory.
    virtual QString DirectoryPath(int index) = 0;
};

// The application object.
class AnalyzerApplication {
public:
    virtual ~AnalyzerApplication() = default;
    virtual void SetApplicationSwitch(bool on) = 0;
    // Leaves one active channel and one active measurement.
    virtual void Preset() = 0;
    virtual void ShowUiElement(int element, bool visible) = 0;
    virtual void SetApplicationVisible(bool visible) = 0;
    virtual void SetApplicationOption(bool on) = 0;
    virtual std::shared_ptr<ScpiParser> GetScpiParser() = 0;
    virtual std::shared_ptr<Channel> GetActiveChannel() = 0;
    virtual std::shared_ptr<Measurement> GetActiveMeasurement() = 0;
    virtual std::shared_ptr<AnalyzerWindow> GetActiveWindow() = 0;
    virtual std::shared_ptr<PowerLimits> GetPowerLimits() = 0;
    virtual std::shared_ptr<SystemFolders> GetSystemFolders() = 0;
    // Maker, model, serial, firmware revision, comma-separated.
    virtual QString GetIdentity() = 0;
    virtual QString GetOptions() = 0;
    virtual int GetNumberOfPorts() = 0;
    virtual void CreateMeasurement(int channel, const QString& receiver, int sourcePort,
                                   int window) = 0;
    // Not an operation of the application (nothing is sent or journaled):
    // the run says that until the next Preset it relies on nothing the
    // analyzer holds (a pass is about to begin, or the run waits between
    // passes), so a connection that dropped while idle may be opened again.
    virtual void markIdleUntilPreset() {}
};

// Hands out the application for a resource name.
class Configurator {
public:
    virtual ~Configurator() = default;
    virtual std::shared_ptr<AnalyzerApplication> automationInterface(const QString& resource) = 0;
};

// Creates the automation objects by their program identifiers
// ("CalvoraTavin620X.Application", "VNAconfigurator.VNAconfigurator").
class AnalyzerFactory {
public:
    virtual ~AnalyzerFactory() = default;
    virtual std::shared_ptr<AnalyzerApplication> CreateApplication(const QString& progId) = 0;
    virtual std::shared_ptr<Configurator> CreateConfigurator(const QString& progId) = 0;
    // In a few words, the analyzer that `resource` (empty: none given)
    // reaches, for the operator: "the simulated analyzer, built-in profile".
    virtual QString describe(const QString& resource) const {
        return resource.isEmpty() ? QStringLiteral("the analyzer application") : resource;
    }
};

}  // namespace marlix
