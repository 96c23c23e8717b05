#include "sim/trace_model.h"

#include <QRandomGenerator>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace marlix::sim {

namespace {

constexpr double k20GHz = 20e9;
// Above this IF bandwidth a swept (not stepped) trace shows sweep-speed errors.
constexpr double kSlowIfBandwidth = 10e3;

// A shape antisymmetric about the middle point: value(i) for the first half,
// its negative mirrored, zero in the middle. Its extremes are exactly
// +half at point 0 and -half at the last point when |shape| stays below 1
// elsewhere, and it sums to exactly zero when added in mirrored pairs.
template <typename F>
QList<double> Antisymmetric(qsizetype n, double half, F unitShape) {
    QList<double> v(n, 0.0);
    if (n < 2) return v;
    for (qsizetype i = 0; i < n / 2; ++i) {
        const double x = static_cast<double>(i) / static_cast<double>(n - 1);
        v[i] = i == 0 ? half : half * unitShape(i, x);
        v[n - 1 - i] = -v[i];
    }
    return v;
}

// A gentle roll-off with a ripple: 1 at the start, -1 at the end.
double RollOff(qsizetype, double x) {
    return 0.8 * std::cos(std::numbers::pi * x) + 0.2 * std::cos(7 * std::numbers::pi * x);
}

// A noise-like pattern below 0.9 in magnitude.
double Jitter(qsizetype i, double) {
    return 0.9 * std::sin(static_cast<double>(i) * 12.9898 + 78.233);
}

QList<double> SweepDeviation(qsizetype n, const std::array<double, 2>& range) {
    QList<double> v(n);
    for (qsizetype i = 0; i < n; ++i) {
        const double u = 0.5 + 0.35 * std::sin(2.7 * static_cast<double>(i) + 0.3);
        v[i] = range[0] + (range[1] - range[0]) * u;
    }
    // The extremes are set, not computed, so that they are exactly the range.
    v[n / 3] = range[0];
    v[2 * n / 3] = range[1];
    return v;
}

// The noise floor trace: at most 6 dB below its peak, which is 0 here.
QList<double> FloorShape(qsizetype n) {
    QList<double> v(n);
    for (qsizetype i = 0; i < n; ++i) v[i] = -6.0 * static_cast<double>((i * 5) % 11) / 10.0;
    return v;
}

double Gaussian(QRandomGenerator& random) {
    const double u1 = 1.0 - random.generateDouble();  // (0, 1]
    const double u2 = random.generateDouble();
    return std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * std::numbers::pi * u2);
}

// Memory point shown against data point i when their point counts differ.
qsizetype MemoryIndex(qsizetype i, qsizetype dataPoints, qsizetype memoryPoints) {
    if (dataPoints == memoryPoints) return i;
    if (dataPoints < 2 || memoryPoints < 2) return 0;
    return std::llround(static_cast<double>(i) * static_cast<double>(memoryPoints - 1) /
                        static_cast<double>(dataPoints - 1));
}

double At(const QList<double>& shape, qsizetype i) { return shape.isEmpty() ? 0.0 : shape[i]; }

}  // namespace

Trace TakeSweep(const SweepConditions& c, QRandomGenerator& random, quint64 sweepId) {
    Trace t;
    t.settings = c.settings;
    t.sweepId = sweepId;
    const SweepSettings& s = c.settings;
    const qsizetype n = s.points;
    if (c.ownPortSources) {
        t.levels[Trace::kPower] = c.power;
        t.levels[Trace::kAttenuator] = c.attenuator;
        t.levels[Trace::kReceiverLevel] = c.receiver.level;
        if (s.spansFrequency()) {
            const double p2p = s.highest() <= k20GHz ? c.receiver.flatness : c.receiver.flatness26;
            t.shapes[Trace::kFlatness] = Antisymmetric(n, p2p / 2, RollOff);
        }
        if (s.ifBandwidth > kSlowIfBandwidth && s.generationMode != kSteppedSweep) {
            t.levels[Trace::kSweepOffset] = c.stability.offset;
            if (s.spansFrequency())
                t.shapes[Trace::kSweepDeviation] =
                    SweepDeviation(n, s.fastMode ? c.stability.fast : c.stability.normal);
        }
    } else {
        t.levels[Trace::kNoiseFloor] = c.noiseFloor;
        t.shapes[Trace::kFloorShape] = FloorShape(n);
    }
    if (c.noiseRms > 0) {
        QList<double> noise(n);
        for (double& v : noise) v = c.noiseRms * Gaussian(random);
        t.shapes[Trace::kRandomNoise] = noise;
    }
    return t;
}

TraceView DataView(const Trace& data) {
    TraceView v;
    for (double level : data.levels) v.level += level;
    v.deviation = QList<double>(data.settings.points, 0.0);
    for (const QList<double>& shape : data.shapes)
        for (qsizetype i = 0; i < v.deviation.size(); ++i) v.deviation[i] += At(shape, i);
    return v;
}

TraceView NormalisedView(const Trace& data, const Trace& memory,
                         const std::array<double, 2>& traceNoise) {
    TraceView v;
    for (int t = 0; t < Trace::kTerms; ++t) v.level += data.levels[t] - memory.levels[t];
    const qsizetype n = data.settings.points;
    const qsizetype m = memory.settings.points;
    v.deviation = QList<double>(n, 0.0);
    for (int s = 0; s < Trace::kShapes; ++s)
        for (qsizetype i = 0; i < n; ++i)
            v.deviation[i] += At(data.shapes[s], i) - At(memory.shapes[s], MemoryIndex(i, n, m));
    if (data.settings == memory.settings && data.sweepId != memory.sweepId) {
        const double p2p = traceNoise[data.settings.lowest() >= k20GHz ? 1 : 0];
        const QList<double> jitter = Antisymmetric(n, p2p / 2, Jitter);
        for (qsizetype i = 0; i < n; ++i) v.deviation[i] += jitter[i];
    }
    return v;
}

double TraceView::mean() const {
    // Added in mirrored pairs, so that an antisymmetric trace sums to zero.
    const qsizetype n = deviation.size();
    double sum = 0;
    for (qsizetype i = 0; i < n / 2; ++i) sum += deviation[i] + deviation[n - 1 - i];
    if (n % 2) sum += deviation[n / 2];
    return level + sum / static_cast<double>(n);
}

double TraceView::peakToPeak() const { return deviation[indexOfMax()] - deviation[indexOfMin()]; }

qsizetype TraceView::indexOfMin() const {
    return std::min_element(deviation.begin(), deviation.end()) - deviation.begin();
}

qsizetype TraceView::indexOfMax() const {
    return std::max_element(deviation.begin(), deviation.end()) - deviation.begin();
}

}  // namespace marlix::sim
