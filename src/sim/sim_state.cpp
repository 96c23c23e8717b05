/*
 * Holds the shared instrument's behaviour: setup from a profile, preset, argument checks, and the
 * lazy sweep behind every trace read. The automation objects validate their arguments with
 * checkPort and checkReceiver, then write channel and measurement fields. view() sweeps on demand.
 * sweep() collects the channel, the active measurement and the profile into SweepConditions and
 * stores the resulting Trace. Each sweep gets a new id from the sweeps counter, which lets a
 * data/memory view tell two sweeps apart.
 */
#include "sim/sim_state.h"

#include <algorithm>
#include <cmath>

#include "sim/receivers.h"

namespace marlix::sim {

namespace {

// The lowest frequency the channel accepts (unless the preset one is lower).
constexpr double kMinFrequency = 10e3;

}  // namespace

using State = SimulatedAnalyzer::State;

State::State(std::shared_ptr<const Profile> p, const QString& journalPath)
    : profile(std::move(p)),
      journal(journalPath),
      faults(profile->faults),
      random(profile->seed),
      powerLimits(profile->powerLimits),
      errorQueue(profile->errorQueue) {
    while (powerLimits.size() < profile->ports) powerLimits << PortPowerLimit{};
    // Preset runs last, so the channel and the measurement start from the profile's preset values.
    preset();
}

// Preset resets the channel, the measurement, the created measurements and the held SCPI parts. It
// leaves alone the power limits, the error queue, the faults, the journal and the sweep count.
void State::preset() {
    const Profile& p = *profile;
    channel = ChannelState{};
    channel.start = p.presetStartFrequency;
    channel.stop = p.presetStopFrequency;
    channel.portPower = QList<double>(p.ports, p.sourcePower);
    measurement = MeasurementState{};
    measurement.receiver = ReceiverName(false, 1, p.ports);
    measurements = {CreatedMeasurement{1, measurement.receiver, 1, 1}};
    heldParts.clear();
    // There is one stage per port pair, rounded up: 4 ports give 2 entries and 3 ports give 2.
    // Each entry is unset, which means the automatic setting.
    attenuatorStage.assign(static_cast<std::size_t>((p.ports + 1) / 2), std::nullopt);
}

void State::checkPort(int port) const {
    if (port < 1 || port > profile->ports)
        throw AnalyzerError(QStringLiteral("Port %1 does not exist on this %2-port analyzer")
                                .arg(port)
                                .arg(profile->ports));
}

void State::checkReceiver(const QString& name) const {
    if (!ParseReceiverName(name, profile->ports))
        throw AnalyzerError(QStringLiteral("\"%1\" is not a receiver of this %2-port analyzer")
                                .arg(name)
                                .arg(profile->ports));
}

// The range is widened to include the preset start and stop. For example, a preset start of 5 kHz
// lowers the floor from 10 kHz to 5 kHz, so the preset frequencies always pass the clamp.
double State::clampFrequency(double hz) const {
    const Profile& p = *profile;
    return std::clamp(hz, std::min(kMinFrequency, p.presetStartFrequency),
                      std::max(p.maxFrequency, p.presetStopFrequency));
}

// Requires a valid port. An enabled limit can only lower the power: 10 dBm set with a 5 dBm limit
// gives 5, and 3 dBm stays 3.
double State::effectivePower(int port) const {
    const double set = channel.portPower[port - 1];
    const PortPowerLimit& limit = powerLimits[port - 1];
    return limit.enabled ? std::min(set, limit.level) : set;
}

void State::sweep() {
    // The channel-off check comes first, so a refused sweep does not advance the averaging count
    // or the sweep id.
    if (!channel.on) throw AnalyzerError(QStringLiteral("Channel 1 is off: nothing to sweep"));
    const Profile& p = *profile;
    const MeasurementState& m = measurement;
    SweepConditions c;
    c.settings = SweepSettings{m.receiver,       m.sourcePort,        channel.sweepType,
                               channel.start,    channel.stop,        channel.cw,
                               channel.points,   channel.ifBandwidth, channel.generationMode,
                               channel.fastMode, channel.dwell};
    // The receiver was accepted by checkReceiver or set by preset, so parsing it yields a value.
    // The trace takes the driven-port path when the receiver's port is the source port.
    c.ownPortSources = ParseReceiverName(m.receiver, p.ports)->port == m.sourcePort;
    c.power = effectivePower(m.sourcePort);
    // Source ports 1 and 2 use entry 0, and ports 3 and 4 use entry 1. A stage written there sets
    // the attenuator term from the stage and the profile's error for that stage.
    if (const auto stage = attenuatorStage[static_cast<std::size_t>((m.sourcePort - 1) / 2)])
        c.attenuator = 5.0 * (3 - *stage) + p.attenuatorErrors[static_cast<std::size_t>(*stage)];
    c.receiver = p.receiver(m.receiver);
    c.noiseFloor = p.noiseFloor;
    c.stability = p.sweepStability;
    // The averaging count rises by one per sweep until it reaches the factor. With a factor of 4,
    // the fourth and later sweeps divide the noise by 2.
    if (channel.averaging)
        channel.averagesTaken = std::min(channel.averagesTaken + 1, channel.averagingFactor);
    const int averaged = channel.averaging ? channel.averagesTaken : 1;
    c.noiseRms = p.noise / std::sqrt(static_cast<double>(averaged));
    // The pre-increment gives the first trace id 1, and every later trace a new id.
    measurement.data = TakeSweep(c, random, ++sweeps);
}

TraceView State::view() {
    // Like the application, a measurement that has not swept yet sweeps once.
    if (!measurement.data) sweep();
    // Modes 1 and 3 dereference memory. SetTraceMath accepts them only when a memory trace exists,
    // and preset clears both the mode and the memory together.
    switch (measurement.traceMath) {
        case 1:
            return DataView(*measurement.memory);
        case 3:
            return NormalisedView(*measurement.data, *measurement.memory, profile->traceNoise);
        default:
            return DataView(*measurement.data);
    }
}

}  // namespace marlix::sim
