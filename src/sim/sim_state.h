#pragma once

// The simulated instrument, shared by all of its automation objects: the
// profile, the journal, the fault counts and every setting the objects
// change. Tests read it through SimulatedAnalyzer::state().

#include <QList>
#include <QMap>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

#include "instrument/errors.h"
#include "sim/faults.h"
#include "sim/journal.h"
#include "sim/profile.h"
#include "sim/simulated_analyzer.h"
#include "sim/trace_model.h"

namespace marlix::sim {

// The journal form of an operation's result: a value, or an object's name.
template <typename T>
QString ResultText(const T& value) {
    return JournalValue(value).text;
}
template <typename T>
QString ResultText(const std::shared_ptr<T>&) {
    return QString::fromLatin1(T::kJournalName);
}

struct ChannelState {
    double start = 0;
    double stop = 0;
    double cw = 1e9;
    int points = 201;
    double ifBandwidth = 10e3;
    int sweepType = kLinearSweep;
    int generationMode = kAnalogSweep;
    double dwell = 0;
    bool on = true;
    bool averaging = false;
    int averagingFactor = 1;
    int averagesTaken = 0;  // since the last restart, at most the factor
    bool fastMode = false;
    int extendedSetting = 0;
    // Sweeping continuously, as after a preset; only the SCPI server asks:
    // an immediate trigger is then ignored until the channel is held.
    bool continuous = true;
    QList<double> portPower;  // index port - 1, as set
};

struct MeasurementState {
    QString receiver;
    int sourcePort = 1;
    int traceMath = 0;  // 0 data, 1 memory, 2 data and memory, 3 data / memory
    std::optional<Trace> data;
    std::optional<Trace> memory;
    QMap<int, qsizetype> markerPoint;  // marker number -> point index
    double scalePerDivision = 10;
    double referencePosition = 5;
};

struct CreatedMeasurement {
    int channel = 1;
    QString receiver;
    int sourcePort = 1;
    int window = 1;
    bool operator==(const CreatedMeasurement&) const = default;
};

struct SimulatedAnalyzer::State {
    State(std::shared_ptr<const Profile> profile, const QString& journalPath);

    const std::shared_ptr<const Profile> profile;
    Journal journal;
    FaultBook faults;
    QRandomGenerator random;

    ChannelState channel;
    MeasurementState measurement;
    QList<CreatedMeasurement> measurements;  // every measurement shown, the active one first
    // Per port pair: the source attenuator stage written by "DIAG:POKE:LONG";
    // unset is the preset (automatic) setting.
    std::vector<std::optional<int>> attenuatorStage;
    QList<PortPowerLimit> powerLimits;
    QStringList errorQueue;
    // The standard event status register; its error bits are set by each
    // error queued from now on (the profile's preloaded entries are older).
    int eventStatus = 0;
    quint64 errorsQueued = 0;  // every error ever queued, kept or not
    // IEEE 488.2 enable registers: which event status bits set the status
    // byte's summary bit, and which status byte bits request service.
    int eventStatusEnable = 0;
    int serviceRequestEnable = 0;
    int hwerrReads = 0;
    quint64 sweeps = 0;

    bool applicationSwitch = false;
    bool applicationVisible = true;
    bool applicationOption = true;
    QMap<int, bool> uiElements;  // element -> visible, as last set
    QString windowTitle;
    // Parts of the SCPI table's joined commands sent on their own (a
    // function type, a group count, continuous initiation): the last one of
    // each header, so that the part that carries the operation can come in
    // a later line. What they set is channel state: a preset clears them.
    QMap<QString, QString> heldParts;

    // Journals one operation: counts it, raises its profile fault, runs it,
    // and writes the line with its result or " !! " and the description.
    template <typename F>
    auto call(const char* operation, std::initializer_list<JournalValue> args, F&& body)
        -> decltype(body());

    void preset();
    // Throws AnalyzerError unless 1 <= port <= ports.
    void checkPort(int port) const;
    // Throws AnalyzerError for a name that is no receiver of this analyzer.
    void checkReceiver(const QString& name) const;
    double clampFrequency(double hz) const;
    // Source power at the port after its power limit, dBm.
    double effectivePower(int port) const;
    void sweep();
    // The active measurement's trace as the application shows it.
    TraceView view();
};

template <typename F>
auto SimulatedAnalyzer::State::call(const char* operation, std::initializer_list<JournalValue> args,
                                    F&& body) -> decltype(body()) {
    const QString op = QString::fromLatin1(operation);
    const QString head = JournalCall(op, args);
    try {
        if (const auto fault = faults.call(op)) throw AnalyzerError(*fault);
        if constexpr (std::is_void_v<decltype(body())>) {
            body();
            journal.write(head);
        } else {
            auto result = body();
            journal.write(head + QStringLiteral(" -> ") + ResultText(result));
            return result;
        }
    } catch (const AnalyzerError& e) {
        journal.write(head + QStringLiteral(" !! ") + e.description());
        throw;
    }
}

// Puts an entry ("-113,\"Undefined header\"") into the error queue and sets
// its event status bit. The queue holds at most kErrorQueueSize entries, the
// last one then saying the queue overflowed, as an instrument's does.
inline constexpr qsizetype kErrorQueueSize = 100;
void QueueError(SimulatedAnalyzer::State& s, const QString& entry);

// Replies of the SCPI parser.
QString ExecuteScpi(SimulatedAnalyzer::State& s, const QString& command);
// Whether the parser has the command's header.
bool ScpiParserKnows(const QString& command);

// "+9.00000000000E+009": the analyzer's reply form for a real number, with
// as many digits as the value needs to read back exactly.
QString InstrumentNumber(double v);

// The analyzer's limits on what its numbered things may be.
inline constexpr int kUiElements = 16;
inline constexpr int kMaxMarkers = 15;
inline constexpr int kMaxMeasurements = 200;
inline constexpr int kMaxPoints = 100001;

}  // namespace marlix::sim
