/*
 * Names the operations a fault profile may target and counts calls per operation, so
 * FaultBook::call can tell whether a configured fault falls on the current call.
 */
#include "sim/faults.h"

namespace marlix::sim {

namespace {

// Every operation the objects journal, by the journal's object names, and
// "CreateObject": the creation of an object from its program identifier,
// counted but not journaled.
constexpr const char* kOperations[] = {
    "App.CreateObject",
    "App.SetApplicationSwitch",
    "App.Preset",
    "App.ShowUiElement",
    "App.SetApplicationVisible",
    "App.SetApplicationOption",
    "App.GetScpiParser",
    "App.GetActiveChannel",
    "App.GetActiveMeasurement",
    "App.GetActiveWindow",
    "App.GetPowerLimits",
    "App.GetSystemFolders",
    "App.GetIdentity",
    "App.GetOptions",
    "App.GetNumberOfPorts",
    "App.CreateMeasurement",
    "Configurator.CreateObject",
    "Configurator.automationInterface",
    "Folders.DirectoryPath",
    "Parser.Execute",
    "Window.SetWindowTitle",
    "Limits.GetPortPowerLimitEnabled",
    "Limits.GetPortPowerLimit",
    "Limits.SetPortPowerLimitEnabled",
    "Channel.SetStartFrequency",
    "Channel.SetStopFrequency",
    "Channel.SetCenterFrequency",
    "Channel.SetSpan",
    "Channel.SetCwFrequency",
    "Channel.GetStopFrequency",
    "Channel.SetIfBandwidth",
    "Channel.SetNumberOfPoints",
    "Channel.SetSweepType",
    "Channel.GetPortPower",
    "Channel.SetPortPower",
    "Channel.SetChannelSwitch",
    "Channel.TriggerSingleSweep",
    "Channel.SetSweepGenerationMode",
    "Channel.SetDwellTime",
    "Channel.SetAveraging",
    "Channel.SetAveragingFactor",
    "Channel.RestartAveraging",
    "Channel.TriggerSweeps",
    "Channel.SetFastSweepMode",
    "Channel.SetExtendedChannelSetting",
    "Measurement.SetParameter",
    "Measurement.GetTraceMean",
    "Measurement.GetTracePeakToPeak",
    "Measurement.SetTraceMath",
    "Measurement.StoreTraceToMemory",
    "Measurement.GetTraceDisplay",
    "Measurement.GetMarker",
    "Display.SetScalePerDivision",
    "Display.SetReferencePosition",
    "Marker.SearchMinimum",
    "Marker.SearchMaximum",
    "Marker.GetMarkerValue",
};

}  // namespace

// Exact, case-sensitive comparison with each name in turn: "Channel.SetSpan" matches,
// "channel.setspan" does not.
bool IsOperation(QStringView operation) {
    for (const char* op : kOperations)
        if (operation == QLatin1String(op)) return true;
    return false;
}

std::optional<QString> FaultBook::call(const QString& operation) {
    // Every call counts, faulted or not, so calls are numbered from 1 per operation name.
    const int n = ++counts_[operation];
    for (const FaultProfile& f : faults_) {
        // The first matching entry wins. Without repeat only call number f.call fails; with repeat
        // that call and every later one do: call 3 repeating fails the 3rd, 4th, 5th and on.
        if (f.operation == operation && (n == f.call || (f.repeat && n > f.call)))
            return f.description;
    }
    return std::nullopt;
}

}  // namespace marlix::sim
