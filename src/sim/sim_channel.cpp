// The active channel: stimulus settings, port power, averaging and sweeps.

#include <algorithm>

#include "sim/sim_objects.h"
#include "sim/sim_state.h"

namespace marlix::sim {

namespace {

// This is the upper bound for SetAveragingFactor; lowering the factor also caps averagesTaken.
constexpr int kMaxAveragingFactor = 65536;
// A group of sweeps is computed at once: a bound keeps one command from
// occupying the instrument (and its server) for hours.
constexpr int kMaxSweepCount = 1024;

[[noreturn]] void Refuse(const QString& what) { throw AnalyzerError(what); }

}  // namespace

// Start and stop stay ordered. A start above stop pulls stop up with it, so start 2e6 with stop
// 1e6 becomes 2e6 to 2e6.
void SimChannel::SetStartFrequency(double hz) {
    s_->call("Channel.SetStartFrequency", {hz}, [&] {
        ChannelState& c = s_->channel;
        c.start = s_->clampFrequency(hz);
        c.stop = std::max(c.stop, c.start);
    });
}

// This mirrors SetStartFrequency: a stop below start pulls start down to it.
void SimChannel::SetStopFrequency(double hz) {
    s_->call("Channel.SetStopFrequency", {hz}, [&] {
        ChannelState& c = s_->channel;
        c.stop = s_->clampFrequency(hz);
        c.start = std::min(c.start, c.stop);
    });
}

// The center is clamped, then half the span is cut so neither edge leaves the range, and a
// negative span counts as 0. With limits of 0 and 10e9, center 1e9 and span 4e9 give half =
// min(2e9, 1e9, 9e9) = 1e9, so the channel runs from 0 to 2e9.
void SimChannel::setCenterSpan(double center, double span) {
    const double c = s_->clampFrequency(center);
    const double low = s_->clampFrequency(0);
    const double high = s_->clampFrequency(1e300);
    const double half = std::min({std::max(span, 0.0) / 2, c - low, high - c});
    s_->channel.start = c - half;
    s_->channel.stop = c + half;
}

void SimChannel::SetCenterFrequency(double hz) {
    s_->call("Channel.SetCenterFrequency", {hz},
             [&] { setCenterSpan(hz, s_->channel.stop - s_->channel.start); });
}

void SimChannel::SetSpan(double hz) {
    s_->call("Channel.SetSpan", {hz},
             [&] { setCenterSpan((s_->channel.start + s_->channel.stop) / 2, hz); });
}

void SimChannel::SetCwFrequency(double hz) {
    s_->call("Channel.SetCwFrequency", {hz}, [&] { s_->channel.cw = s_->clampFrequency(hz); });
}

double SimChannel::GetStopFrequency() {
    return s_->call("Channel.GetStopFrequency", {}, [&] { return s_->channel.stop; });
}

void SimChannel::SetIfBandwidth(double hz) {
    s_->call("Channel.SetIfBandwidth", {hz}, [&] {
        // Written as !(hz > 0), the test also refuses NaN.
        if (!(hz > 0)) Refuse(QStringLiteral("IF bandwidth must be above 0 Hz"));
        s_->channel.ifBandwidth = hz;
    });
}

void SimChannel::SetNumberOfPoints(int points) {
    s_->call("Channel.SetNumberOfPoints", {points}, [&] {
        if (points < 1 || points > kMaxPoints)
            Refuse(QStringLiteral("Number of points must be from 1 to %1").arg(kMaxPoints));
        s_->channel.points = points;
    });
}

void SimChannel::SetSweepType(int type) {
    s_->call("Channel.SetSweepType", {type}, [&] {
        if (type != kLinearSweep && type != kLogSweep && type != kCwSweep)
            Refuse(QStringLiteral("Sweep type %1 is not supported (0 linear, 1 logarithmic, 3 CW)")
                       .arg(type));
        s_->channel.sweepType = type;
    });
}

double SimChannel::GetPortPower(int port) {
    return s_->call("Channel.GetPortPower", {port}, [&] {
        s_->checkPort(port);
        return s_->effectivePower(port);
    });
}

void SimChannel::SetPortPower(int port, double dbm) {
    s_->call("Channel.SetPortPower", {port, dbm}, [&] {
        s_->checkPort(port);
        s_->channel.portPower[port - 1] = dbm;
    });
}

void SimChannel::SetChannelSwitch(bool on) {
    s_->call("Channel.SetChannelSwitch", {on}, [&] { s_->channel.on = on; });
}

void SimChannel::TriggerSingleSweep(bool wait) {
    // Without waiting the sweep still completes at once: nothing can read
    // the trace before it would have ended.
    s_->call("Channel.TriggerSingleSweep", {wait}, [&] { s_->sweep(); });
}

void SimChannel::SetSweepGenerationMode(int mode) {
    s_->call("Channel.SetSweepGenerationMode", {mode}, [&] {
        if (mode != kSteppedSweep && mode != kAnalogSweep)
            Refuse(QStringLiteral("Sweep generation mode %1 is not supported (0 stepped, 1 analog)")
                       .arg(mode));
        s_->channel.generationMode = mode;
    });
}

void SimChannel::SetDwellTime(double seconds) {
    s_->call("Channel.SetDwellTime", {seconds}, [&] {
        // Written as !(seconds >= 0), the test refuses NaN as well as negative times.
        if (!(seconds >= 0)) Refuse(QStringLiteral("Dwell time must not be negative"));
        s_->channel.dwell = seconds;
    });
}

void SimChannel::SetAveraging(bool on) {
    s_->call("Channel.SetAveraging", {on}, [&] {
        // Turning averaging on from off restarts the count, while turning it on again when it is
        // already on keeps the count.
        if (on && !s_->channel.averaging) s_->channel.averagesTaken = 0;
        s_->channel.averaging = on;
    });
}

void SimChannel::SetAveragingFactor(int factor) {
    s_->call("Channel.SetAveragingFactor", {factor}, [&] {
        if (factor < 1 || factor > kMaxAveragingFactor)
            Refuse(
                QStringLiteral("Averaging factor must be from 1 to %1").arg(kMaxAveragingFactor));
        s_->channel.averagingFactor = factor;
        // Lowering the factor below the sweeps already taken caps the count: 10 taken with a new
        // factor of 4 leaves 4.
        s_->channel.averagesTaken = std::min(s_->channel.averagesTaken, factor);
    });
}

void SimChannel::RestartAveraging() {
    s_->call("Channel.RestartAveraging", {}, [&] { s_->channel.averagesTaken = 0; });
}

void SimChannel::TriggerSweeps(int count, bool wait) {
    s_->call("Channel.TriggerSweeps", {count, wait}, [&] {
        if (count < 1 || count > kMaxSweepCount)
            Refuse(QStringLiteral("Sweep count must be from 1 to %1").arg(kMaxSweepCount));
        // The sweeps run one after another inside this call, so the count bound also bounds how
        // long the call takes.
        for (int i = 0; i < count; ++i) s_->sweep();
    });
}

void SimChannel::SetFastSweepMode(bool on) {
    s_->call("Channel.SetFastSweepMode", {on}, [&] { s_->channel.fastMode = on; });
}

void SimChannel::SetExtendedChannelSetting(int setting) {
    s_->call("Channel.SetExtendedChannelSetting", {setting},
             [&] { s_->channel.extendedSetting = setting; });
}

}  // namespace marlix::sim
