#pragma once

// Traces of the simulated analyzer. A trace is kept as the sum of what makes
// it up (level terms and per-point shapes), so that a trace normalised to a
// memory trace cancels every identical part exactly and, with no random
// noise, every mean, peak-to-peak and marker value is exactly the profile's
// number: each shape is antisymmetric about the middle point (it sums to
// zero) and reaches its extremes exactly.

#include <QList>
#include <QString>
#include <array>

#include "sim/profile.h"

class QRandomGenerator;

namespace marlix::sim {

// Sweep types of the channel.
inline constexpr int kLinearSweep = 0;
inline constexpr int kLogSweep = 1;
inline constexpr int kCwSweep = 3;
// Sweep generation modes: stepped sweeps settle at every point.
inline constexpr int kSteppedSweep = 0;
inline constexpr int kAnalogSweep = 1;

// What a sweep was taken with. A normalised trace shows sweep-to-sweep trace
// noise only against a memory taken with the same settings.
struct SweepSettings {
    QString receiver;
    int sourcePort = 1;
    int sweepType = kLinearSweep;
    double start = 0;
    double stop = 0;
    double cw = 0;
    int points = 1;
    double ifBandwidth = 0;
    int generationMode = kAnalogSweep;
    bool fastMode = false;
    double dwell = 0;
    bool operator==(const SweepSettings&) const = default;

    double lowest() const { return sweepType == kCwSweep ? cw : start; }
    double highest() const { return sweepType == kCwSweep ? cw : stop; }
    // False for a single-frequency sweep and for zero span.
    bool spansFrequency() const { return sweepType != kCwSweep && stop > start; }
};

struct Trace {
    // Level terms in dB or dBm, added in this order.
    enum Term { kPower, kAttenuator, kReceiverLevel, kSweepOffset, kNoiseFloor, kTerms };
    // Per-point shapes; an empty shape is zero everywhere.
    enum Shape { kFlatness, kSweepDeviation, kFloorShape, kRandomNoise, kShapes };

    std::array<double, kTerms> levels{};
    std::array<QList<double>, kShapes> shapes;
    SweepSettings settings;
    quint64 sweepId = 0;
};

// What the instrument gives one sweep.
struct SweepConditions {
    SweepSettings settings;
    bool ownPortSources = false;  // the receiver's own port is the source
    double power = 0;             // effective source power, dBm
    double attenuator = 0;        // source attenuator stage relative to the preset one, dB
    ReceiverProfile receiver;
    double noiseFloor = -100;
    SweepStabilityProfile stability;
    double noiseRms = 0;  // after averaging
};

Trace TakeSweep(const SweepConditions& c, QRandomGenerator& random, quint64 sweepId);

// A trace as displayed: a constant level plus a deviation per point.
struct TraceView {
    double level = 0;
    QList<double> deviation;

    double mean() const;
    double peakToPeak() const;
    qsizetype indexOfMin() const;
    qsizetype indexOfMax() const;
    double value(qsizetype i) const { return level + deviation[i]; }
};

TraceView DataView(const Trace& data);
// Data divided by memory (a difference in dB). `traceNoise` is the
// peak-to-peak sweep-to-sweep noise shown when memory was taken by another
// sweep with the same settings.
TraceView NormalisedView(const Trace& data, const Trace& memory,
                         const std::array<double, 2>& traceNoise);

}  // namespace marlix::sim
