// Readings with no random noise, taken with the call sequences of the
// operator's check: every number follows exactly from the profile.

#include <gtest/gtest.h>

#include "sim/receivers.h"
#include "sim_fixture.h"

namespace marlix::sim {
namespace {

using testing::PokeStage;
using testing::Sim;

// The tests compare readings with exact equality, so each expectation repeats the arithmetic it
// checks. For example, R1's mean at the preset port power is written as -5.0 + -0.42. The eight
// attenuatorErrors are indexed by stage 0 to 7, and stage 3 is the reference that the attenuator
// test divides by.
const QString kTwoPort = QStringLiteral(R"({
    "receivers": {"R1": {"level": -0.42, "flatness": 0.35, "flatness26": 0.9},
                  "R2": {"level": 0.37, "flatness": 1.5, "flatness26": 2.5},
                  "A": {"level": -1.25, "flatness": 2.75, "flatness26": 5.5},
                  "B": {"level": 0.125, "flatness": 7.99, "flatness26": 11.2}},
    "attenuatorErrors": [0.12, -0.05, 0.3, 0.125, -0.375, 1.49, -0.02, 1.8],
    "traceNoise": [0.25, 0.375],
    "noiseFloor": -97.43,
    "sweepStability": {"offset": 0.0625, "normal": [-0.312, 0.27], "fast": [-2.5, 5.875]}
})");

// Receivers not listed here, such as those of port 1, take the Profile::defaultReceiver values, as
// ReceiversUpperRangeUsesFlatness26 checks. The maximum frequency of 26.5 GHz is above both the 20
// GHz cap and the 21 GHz check, so this profile adds a fifth receiver reading and a second
// trace-noise band. A sourcePower of -7.5 replaces the -5 that the other profiles read after a
// preset.
const QString kFourPort26 = QStringLiteral(R"({
    "ports": 4, "maxFrequency": 26.5e9, "sourcePower": -7.5,
    "receivers": {"R3": {"level": 0.21, "flatness": 0.6, "flatness26": 1.7},
                  "C": {"level": -0.66, "flatness": 3.1, "flatness26": 9.75}},
    "attenuatorErrors": [0.5, 0.25, 0.75, -0.1, 0.05, 0.015, 0.3, -0.6],
    "traceNoise": [0.0625, 0.4]
})");

// The connection: the application prepared, the error queue drained.
TEST(Readings, ConnectionSequence) {
    // One queued error means the drain loop below runs twice: it pops the error, then gets the
    // "+0" reply.
    Sim sim(R"({"errorQueue": ["-221,\"Settings conflict\""]})");
    sim.app->SetApplicationSwitch(true);
    sim.preset();
    sim.channel->SetCenterFrequency(500000000);
    sim.channel->SetSpan(0);
    sim.channel->TriggerSingleSweep(true);
    // A zero span collapses start and stop onto the 500 MHz centre.
    EXPECT_EQ(sim.analyzer.state().channel.start, 500e6);
    EXPECT_EQ(sim.analyzer.state().channel.stop, 500e6);
    // Each query pops one entry, and the loop stops at the first reply that begins with "+0".
    while (!sim.parser->Execute("system:error?").startsWith(u"+0")) {
    }
    EXPECT_EQ(sim.parser->Execute("*CLS"), "");
    // With no maxFrequency in the profile, the maximum stop frequency reads as 9 GHz.
    EXPECT_EQ(sim.parser->Execute("sens:freq:stop? MAX").toDouble(), 9e9);
    EXPECT_EQ(sim.app->GetNumberOfPorts(), 2);
    // The preset port power is -5 when no sourcePower or enabled power limit applies.
    EXPECT_EQ(sim.channel->GetPortPower(1), -5);
    EXPECT_TRUE(sim.analyzer.state().applicationSwitch);
}

TEST(Readings, SystemTestNodes) {
    Sim sim(R"({"abus": [32768, 1.5, 49100, 1.8, 12.6]})");
    // This handle is taken before the preset and is still used for the calls after it.
    const auto channel = sim.app->GetActiveChannel();  // held across the preset
    sim.app->Preset();
    channel->SetSweepType(3);
    channel->SetCwFrequency(2000000000);
    channel->TriggerSingleSweep(true);
    // Profile abus values come back verbatim and comma-joined, so 1.5 stays "1.5".
    EXPECT_EQ(sim.parser->Execute("DIAG:abus? 1"), "32768,1.5,49100,1.8,12.6");
    EXPECT_EQ(sim.analyzer.state().channel.cw, 2e9);
}

TEST(Readings, PhaseLockPowerAndHardwareWord) {
    // Each hwerr query takes the next list entry; the sweeps between queries do not advance it.
    Sim sim(R"({"hwerr": [0, 1]})");
    sim.preset();
    sim.channel->SetStartFrequency(1250000000);
    sim.channel->SetStopFrequency(2500000000);
    sim.channel->SetIfBandwidth(1000);
    sim.channel->SetNumberOfPoints(1601);
    sim.channel->TriggerSingleSweep(true);
    EXPECT_EQ(sim.parser->Execute("diag:hwerr?"), "0");
    sim.channel->TriggerSingleSweep(true);
    EXPECT_EQ(sim.channel->GetPortPower(1), -5);
    EXPECT_EQ(sim.parser->Execute("diag:hwerr?"), "1");
}

TEST(Readings, ReceiverCalMeanIsSourcePowerPlusLevel) {
    Sim sim(kTwoPort);
    sim.preset();
    sim.measurement->SetParameter("R1", 1);
    sim.channel->SetChannelSwitch(true);
    sim.channel->SetStartFrequency(100000000);
    sim.channel->SetStopFrequency(3000000000);
    sim.channel->TriggerSingleSweep(true);
    // The mean is the port power plus R1's level: -5 + -0.42. The 100 MHz to 3 GHz span does not
    // enter it.
    EXPECT_EQ(sim.measurement->GetTraceMean(), -5.0 + -0.42);
}

// One port of the receivers test; the readings in the order it takes them.
QList<double> ReceiversTest(Sim& sim, int port) {
    // The port count and maximum frequency are read before the preset, and ReceiverName and the
    // upper-range check depend on them.
    const int ports = sim.app->GetNumberOfPorts();
    const double maxFrequency = sim.parser->Execute("sens:freq:stop? MAX").toDouble();
    QList<double> readings;
    // After the preset, the Sim's channel and measurement handles are fetched again from the
    // application, so the calls below act on the active ones.
    sim.app->Preset();
    sim.channel = sim.app->GetActiveChannel();
    // The first sweeps are capped at 20 GHz, so their peak-to-peak reads the receiver's flatness
    // rather than flatness26.
    if (sim.channel->GetStopFrequency() > 20e9) sim.channel->SetStopFrequency(20e9);
    sim.measurement = sim.app->GetActiveMeasurement();
    sim.channel->SetIfBandwidth(1000);
    sim.channel->SetNumberOfPoints(401);
    // The reference receiver is measured first, then the test receiver, with peak-to-peak before
    // mean each time. For kTwoPort port 1 this gives R1 0.35 and -5.42, then A 2.75 and -6.25. The
    // loop leaves the test receiver selected for the upper-range sweep.
    for (bool reference : {true, false}) {
        sim.measurement->SetParameter(ReceiverName(reference, port, ports), port);
        sim.channel->TriggerSingleSweep(true);
        readings << sim.measurement->GetTracePeakToPeak() << sim.measurement->GetTraceMean();
    }
    // Above 21 GHz, one more sweep from 1 GHz to the maximum gives the test receiver's flatness26.
    // For kFourPort26 port 3 that is C, which reads 9.75.
    if (maxFrequency > 21e9) {
        sim.channel->SetStartFrequency(1e9);
        sim.channel->SetStopFrequency(maxFrequency);
        sim.channel->TriggerSingleSweep(true);
        readings << sim.measurement->GetTracePeakToPeak();
    }
    return readings;
}

TEST(Readings, ReceiversFlatnessAndMean) {
    Sim sim(kTwoPort);
    EXPECT_EQ(ReceiversTest(sim, 1), (QList<double>{0.35, -5.0 + -0.42, 2.75, -5.0 + -1.25}));
    // On two ports, port 2 measures R2 and B.
    EXPECT_EQ(ReceiversTest(sim, 2), (QList<double>{1.5, -5.0 + 0.37, 7.99, -5.0 + 0.125}));
}

TEST(Readings, ReceiversUpperRangeUsesFlatness26) {
    Sim sim(kFourPort26);
    const ReceiverProfile r = Profile::defaultReceiver(true);
    const ReceiverProfile t = Profile::defaultReceiver(false);
    // The profile's source power of -7.5, not -5, is added to each default level.
    EXPECT_EQ(ReceiversTest(sim, 1), (QList<double>{r.flatness, -7.5 + r.level, t.flatness,
                                                    -7.5 + t.level, t.flatness26}));
    EXPECT_EQ(ReceiversTest(sim, 3), (QList<double>{0.6, -7.5 + 0.21, 3.1, -7.5 + -0.66, 9.75}));
}

// One port of the source attenuator test: the eight stage means.
QList<double> AttenuatorTest(Sim& sim, int port) {
    // Ports pair up as 1 and 2 giving pair 1, and 3 and 4 giving pair 2. For example, port 4 gives
    // (4 - 1) / 2 + 1 = 2.
    const int pair = (port - 1) / 2 + 1;
    const QString reference = ReceiverName(true, port, sim.app->GetNumberOfPorts());
    sim.preset();
    sim.measurement->SetParameter(reference, port);
    sim.channel->SetIfBandwidth(10000);
    sim.channel->SetSweepType(3);
    sim.channel->SetCwFrequency(3e9);
    // The port power is set to 0 so that the reference sweep and the stage sweeps share one source
    // level.
    sim.channel->SetPortPower(port, 0.0);
    sim.channel->TriggerSingleSweep(true);
    // Stage 3 is swept and stored as memory, and trace math 3 then divides by it. Each later mean
    // is therefore relative to stage 3, which reads 0 there.
    sim.parser->Execute(PokeStage(pair, 3));
    sim.channel->TriggerSingleSweep(true);
    sim.measurement->StoreTraceToMemory();
    sim.measurement->SetTraceMath(3);
    // The display scale is set as the test does it, and no expected value depends on it.
    sim.measurement->GetTraceDisplay()->SetScalePerDivision(5);
    QList<double> means;
    for (int k = 0; k < 8; ++k) {
        // Each of the eight stages is poked into the port's pair register before its sweep.
        sim.parser->Execute(PokeStage(pair, k));
        sim.channel->TriggerSingleSweep(true);
        means << sim.measurement->GetTraceMean();
    }
    return means;
}

QList<double> ExpectedStages(const std::array<double, 8>& err) {
    QList<double> levels;
    // Stage k sits at 15 - 5k relative to stage 3, plus its own error minus stage 3's error. For
    // kTwoPort, k = 0 gives 15 + 0.12 - 0.125 and k = 3 gives exactly 0.
    for (int k = 0; k < 8; ++k) levels << 15 - 5 * k + err[k] - err[3];
    return levels;
}

TEST(Readings, AttenuatorStagesRelativeTo15dB) {
    Sim sim(kTwoPort);
    const auto& err = sim.profile().attenuatorErrors;
    EXPECT_EQ(AttenuatorTest(sim, 1), ExpectedStages(err));
    // Both ports of a pair expect the same eight means, because the errors belong to the stage,
    // not to the port.
    EXPECT_EQ(AttenuatorTest(sim, 2), ExpectedStages(err));
    // Stage 5 in kTwoPort: 15 - 25 + 1.49 - 0.125.
    EXPECT_EQ(AttenuatorTest(sim, 1)[5], 15 - 5 * 5 + 1.49 - 0.125);
}

TEST(Readings, AttenuatorOfTheSecondPortPair) {
    Sim sim(kFourPort26);
    const QList<double> expected = ExpectedStages(sim.profile().attenuatorErrors);
    EXPECT_EQ(AttenuatorTest(sim, 3), expected);
    EXPECT_EQ(AttenuatorTest(sim, 4), expected);
    // The first pair's register does not reach port 3.
    sim.preset();
    sim.measurement->SetParameter("R3", 3);
    sim.channel->TriggerSingleSweep(true);
    const double before = sim.measurement->GetTraceMean();
    // Stage 7 is the last stage, and poking it on pair 1 is used to show that port 3's R3 mean
    // does not move.
    sim.parser->Execute(PokeStage(1, 7));
    sim.channel->TriggerSingleSweep(true);
    EXPECT_EQ(sim.measurement->GetTraceMean(), before);
}

TEST(Readings, PortPowerMovesTheLevel) {
    Sim sim(kTwoPort);
    sim.preset();
    sim.measurement->SetParameter("R2", 2);
    // The mean follows the set power directly: 3.5 + 0.37 on R2.
    sim.channel->SetPortPower(2, 3.5);
    sim.channel->TriggerSingleSweep(true);
    EXPECT_EQ(sim.measurement->GetTraceMean(), 3.5 + 0.37);
    sim.preset();
    // The preset returns port 2 to -5.
    EXPECT_EQ(sim.channel->GetPortPower(2), -5);
}

// One port of the noise floor test: full-power mean and noise peak.
std::pair<double, double> NoiseFloorTest(Sim& sim, int port) {
    const int ports = sim.app->GetNumberOfPorts();
    // For port 1 the noise branch below asks for ReceiverName(false, 1, ports), which equals t.
    // Both branches therefore measure t, with the source moved to the other port: port 2 for port
    // 1 and port 1 for any other port.
    const QString t = ReceiverName(false, port, ports);
    sim.preset();
    sim.channel->SetIfBandwidth(1000);
    const auto display = sim.measurement->GetTraceDisplay();
    display->SetReferencePosition(8);
    display->SetScalePerDivision(20);
    sim.measurement->SetParameter(t, port);
    sim.channel->TriggerSingleSweep(true);
    // This is the full-power mean: the port power plus the test receiver's level. For kTwoPort
    // port 1 that is -5 + -1.25.
    const double full = sim.measurement->GetTraceMean();
    if (port == 1)
        sim.measurement->SetParameter(ReceiverName(false, 1, ports), 2);
    else
        sim.measurement->SetParameter(t, 1);
    // The application option is switched off before the noise sweep, and the noise floor test
    // later checks that it stays off.
    sim.app->SetApplicationOption(false);
    sim.channel->TriggerSingleSweep(true);
    // The maximum marker after the sweep reads the profile's noiseFloor, -97.43, on both ports.
    return {full, sim.markerValueAfter(true)};
}

TEST(Readings, NoiseFloorPeakAndFullPowerMean) {
    Sim sim(kTwoPort);
    EXPECT_EQ(NoiseFloorTest(sim, 1), std::make_pair(-5.0 + -1.25, -97.43));
    EXPECT_EQ(NoiseFloorTest(sim, 2), std::make_pair(-5.0 + 0.125, -97.43));
    EXPECT_FALSE(sim.analyzer.state().applicationOption);
}

// One port of the trace noise test: one peak-to-peak value per band.
QList<double> TraceNoiseTest(Sim& sim, int port) {
    sim.preset();
    // Generation mode 0 is the one that SlowOrSteppedSweepsShowNoSweepError shows yields no sweep
    // error.
    sim.channel->SetSweepGenerationMode(0);
    sim.channel->SetIfBandwidth(1000);
    sim.measurement->SetParameter(ReceiverName(false, port, sim.app->GetNumberOfPorts()), port);
    int lastBand = 0;
    // A second band is swept only when the preset stop exceeds 20 GHz. The first band is then
    // capped at 20 GHz, and the second runs from 20 GHz to 26.5 GHz.
    if (sim.channel->GetStopFrequency() > 20e9) {
        sim.channel->SetStopFrequency(20e9);
        lastBand = 1;
    }
    QList<double> pk;
    for (int band = 0; band <= lastBand; ++band) {
        if (band == 1) {
            sim.channel->SetStartFrequency(20e9);
            sim.channel->SetStopFrequency(26.5e9);
        }
        // Each band is swept, stored, divided by its own memory and swept again. The peak-to-peak
        // of that ratio reads the band's traceNoise entry.
        sim.channel->TriggerSingleSweep(true);
        sim.measurement->StoreTraceToMemory();
        sim.measurement->SetTraceMath(3);
        sim.measurement->GetTraceDisplay()->SetScalePerDivision(1);
        sim.channel->TriggerSingleSweep(true);
        pk << sim.measurement->GetTracePeakToPeak();
    }
    return pk;
}

TEST(Readings, TraceNoiseOneBand) {
    Sim sim(kTwoPort);
    // One band reads only the first traceNoise entry, 0.25.
    EXPECT_EQ(TraceNoiseTest(sim, 1), QList<double>{0.25});
    EXPECT_EQ(TraceNoiseTest(sim, 2), QList<double>{0.25});
}

TEST(Readings, TraceNoiseTwoBands) {
    Sim sim(kFourPort26);
    for (int port = 1; port <= 4; ++port)
        EXPECT_EQ(TraceNoiseTest(sim, port), (QList<double>{0.0625, 0.4})) << port;
}

TEST(Readings, NormalisedToTheSameSweepIsFlat) {
    Sim sim(kTwoPort);
    sim.preset();
    sim.channel->TriggerSingleSweep(true);
    sim.measurement->StoreTraceToMemory();
    sim.measurement->SetTraceMath(3);
    // No new sweep follows the store, so the data equals the memory and both the ratio's spread
    // and its mean are 0.
    EXPECT_EQ(sim.measurement->GetTracePeakToPeak(), 0);
    EXPECT_EQ(sim.measurement->GetTraceMean(), 0);
}

struct StabilityReadings {
    double offset = 0;
    // There is one entry per point count and IF bandwidth in each mode: 4 × 2 = 8 for normal
    // sweeps, then 8 more when the fast pass runs.
    QList<double> minima, maxima;  // per measurement, in the test's order
};

// One odd port of the sweep stability test.
StabilityReadings SweepStabilityTest(Sim& sim, int port, bool fastPass) {
    const int ports = sim.app->GetNumberOfPorts();
    const double maxFrequency = sim.parser->Execute("sens:freq:stop? MAX").toDouble();
    StabilityReadings r;
    sim.preset();
    sim.measurement->SetParameter(ReceiverName(true, port, ports), port);
    // With start equal to stop, the memory taken at 10 kHz and the 100 kHz sweep divided by it
    // give the profile's sweepStability offset as the mean.
    sim.channel->SetStartFrequency(1e9);
    sim.channel->SetStopFrequency(1e9);
    const auto display = sim.measurement->GetTraceDisplay();
    display->SetScalePerDivision(2);
    display->SetReferencePosition(7);
    sim.channel->SetNumberOfPoints(51);
    sim.channel->SetExtendedChannelSetting(1);
    sim.channel->SetIfBandwidth(10000);
    sim.channel->TriggerSingleSweep(true);
    sim.measurement->StoreTraceToMemory();
    sim.measurement->SetTraceMath(3);
    sim.channel->SetIfBandwidth(100000);
    sim.channel->TriggerSingleSweep(true);
    r.offset = sim.measurement->GetTraceMean();
    sim.channel->SetStartFrequency(1e7);
    sim.channel->SetStopFrequency(maxFrequency);
    // The full span is capped at 20 GHz, as the four-port test checks on the channel state.
    if (sim.channel->GetStopFrequency() > 20e9) sim.channel->SetStopFrequency(20e9);
    sim.channel->TriggerSingleSweep(true);
    // Mode 0 is normal sweep; the fast pass adds mode 1.
    for (int mode = 0; mode <= (fastPass ? 1 : 0); ++mode) {
        sim.channel->SetFastSweepMode(mode == 1);
        // The dwell time is set only for fast sweeps on analyzers with more than two ports.
        if (mode == 1 && ports > 2) sim.channel->SetDwellTime(5e-6);
        for (int points : {25, 100, 201, 1601}) {
            for (double wide : {100000.0, 300000.0}) {
                // Averaging and trace math are cleared first, so the 10 kHz reference for each
                // combination is raw before it is stored.
                sim.channel->SetAveraging(false);
                sim.measurement->SetTraceMath(0);
                sim.channel->SetIfBandwidth(10000);
                sim.channel->SetNumberOfPoints(points);
                sim.channel->TriggerSingleSweep(true);
                sim.measurement->StoreTraceToMemory();
                sim.measurement->SetTraceMath(3);
                sim.channel->SetIfBandwidth(wide);
                sim.channel->SetAveragingFactor(4);
                sim.channel->RestartAveraging();
                sim.channel->SetAveraging(true);
                // Four averaged sweeps at the wide bandwidth are divided by the stored reference.
                // The minimum and maximum markers then read the offset plus the profile's normal
                // or fast pair.
                sim.channel->TriggerSweeps(4, true);
                r.minima << sim.markerValueAfter(false);
                r.maxima << sim.markerValueAfter(true);
            }
        }
    }
    return r;
}

TEST(Readings, SweepStabilityNormalAndFast) {
    Sim sim(kTwoPort);
    const StabilityReadings r = SweepStabilityTest(sim, 1, true);
    EXPECT_EQ(r.offset, 0.0625);
    ASSERT_EQ(r.minima.size(), 16);
    for (int i = 0; i < 16; ++i) {
        // Modes form the outer loop, so indices 8 to 15 are the fast pass.
        const bool fast = i >= 8;
        // For a normal sweep the minimum is 0.0625 + -0.312, and for a fast sweep it is 0.0625 +
        // -2.5.
        EXPECT_EQ(r.minima[i], 0.0625 + (fast ? -2.5 : -0.312)) << i;
        EXPECT_EQ(r.maxima[i], 0.0625 + (fast ? 5.875 : 0.27)) << i;
    }
}

TEST(Readings, SweepStabilityOnTheThirdPortOfAWideAnalyzer) {
    Sim sim(kFourPort26);
    const SweepStabilityProfile s = sim.profile().sweepStability;
    const StabilityReadings r = SweepStabilityTest(sim, 3, true);
    EXPECT_EQ(r.offset, s.offset);
    EXPECT_EQ(r.minima.first(), s.offset + s.normal[0]);
    // The last reading is from the fast pass at 300 kHz and 1601 points, so it reads the fast
    // maximum.
    EXPECT_EQ(r.maxima.last(), s.offset + s.fast[1]);
    EXPECT_EQ(sim.analyzer.state().channel.stop, 20e9);
    EXPECT_EQ(sim.analyzer.state().channel.dwell, 5e-6);
}

TEST(Readings, SlowOrSteppedSweepsShowNoSweepError) {
    Sim sim(kTwoPort);
    sim.preset();
    sim.measurement->SetParameter("R1", 1);
    sim.channel->SetIfBandwidth(10000);
    sim.channel->TriggerSingleSweep(true);
    sim.measurement->StoreTraceToMemory();
    sim.measurement->SetTraceMath(3);
    sim.channel->SetSweepGenerationMode(0);
    sim.channel->SetIfBandwidth(300000);
    sim.channel->TriggerSingleSweep(true);
    // A stepped sweep at 300 kHz, divided by a 10 kHz memory, shows a maximum of 0, with no sweep
    // error.
    EXPECT_EQ(sim.markerValueAfter(true), 0);
}

TEST(Readings, PowerLimitsAndTheirGuard) {
    // Limits are listed per port from port 1. The listed entry for port 2 is not checked. Port 4
    // has no entry and reads disabled; port 5 is out of range and throws AnalyzerError.
    Sim sim(R"({"ports": 4, "powerLimits": [{"enabled": false, "level": -10},
                                            {"enabled": true, "level": 26},
                                            {"enabled": true, "level": 25.9}]})");
    const auto limits = sim.app->GetPowerLimits();
    EXPECT_FALSE(limits->GetPortPowerLimitEnabled(1));
    EXPECT_EQ(limits->GetPortPowerLimit(1), -10);
    EXPECT_TRUE(limits->GetPortPowerLimitEnabled(3));
    EXPECT_EQ(limits->GetPortPowerLimit(3), 25.9);
    EXPECT_FALSE(limits->GetPortPowerLimitEnabled(4));
    // Limits can be disabled on every port, including the port with no listed entry.
    for (int p = 1; p <= 4; ++p) limits->SetPortPowerLimitEnabled(p, false);
    for (int p = 1; p <= 4; ++p) EXPECT_FALSE(limits->GetPortPowerLimitEnabled(p));
    EXPECT_THROW(limits->GetPortPowerLimitEnabled(5), AnalyzerError);

    // An enabled limit caps the port's power.
    Sim capped(R"({"powerLimits": [{"enabled": true, "level": -10}]})");
    capped.preset();
    // An enabled limit of -10 lowers port 1's preset power from -5 to -10, while port 2 keeps -5.
    EXPECT_EQ(capped.channel->GetPortPower(1), -10);
    EXPECT_EQ(capped.channel->GetPortPower(2), -5);
}

TEST(Readings, ReceiverDisplayMeasurements) {
    Sim sim;
    sim.preset();
    sim.measurement->SetParameter("A", 1);
    // The created measurements are recorded in the state in call order, beside the active
    // measurement A.
    sim.app->CreateMeasurement(1, "B", 2, 2);
    sim.app->CreateMeasurement(1, "R1", 1, 3);
    sim.app->CreateMeasurement(1, "R2", 2, 4);
    sim.channel->SetNumberOfPoints(401);
    EXPECT_EQ(sim.analyzer.state().measurements,
              (QList<CreatedMeasurement>{
                  {1, "A", 1, 1}, {1, "B", 2, 2}, {1, "R1", 1, 3}, {1, "R2", 2, 4}}));
    // The lowercase receiver name "b1" is rejected with AnalyzerError.
    EXPECT_THROW(sim.app->CreateMeasurement(1, "b1", 1, 5), AnalyzerError);
    sim.app->Preset();
    // A preset leaves a single measurement.
    EXPECT_EQ(sim.analyzer.state().measurements.size(), 1);
}

TEST(Readings, PresetState) {
    // A preset reads its start and stop from the profile, here 10 MHz and 8 GHz.
    Sim sim(R"({"presetStartFrequency": 10e6, "presetStopFrequency": 8e9})");
    sim.preset();
    sim.channel->SetStartFrequency(1e9);
    sim.channel->SetPortPower(1, 0);
    sim.channel->SetFastSweepMode(true);
    sim.channel->SetAveraging(true);
    sim.channel->TriggerSingleSweep(true);
    sim.measurement->StoreTraceToMemory();
    sim.measurement->SetTraceMath(3);
    // The preset undoes every change made above: start frequency, port power, fast mode,
    // averaging, memory and trace math.
    sim.preset();
    const ChannelState& c = sim.analyzer.state().channel;
    EXPECT_EQ(c.start, 10e6);
    EXPECT_EQ(sim.channel->GetStopFrequency(), 8e9);
    // The preset point count is 201.
    EXPECT_EQ(c.points, 201);
    EXPECT_FALSE(c.fastMode);
    EXPECT_FALSE(c.averaging);
    EXPECT_EQ(sim.channel->GetPortPower(1), -5);
    EXPECT_EQ(sim.analyzer.state().measurement.traceMath, 0);
    EXPECT_FALSE(sim.analyzer.state().measurement.memory.has_value());
    EXPECT_EQ(sim.analyzer.state().measurement.receiver, "A");
    // Data divided by memory needs a memory trace again.
    EXPECT_THROW(sim.measurement->SetTraceMath(3), AnalyzerError);
}

TEST(Readings, WindowTitleIsKept) {
    Sim sim;
    sim.app->Preset();
    sim.app->GetActiveWindow()->SetWindowTitle("Last Marlix passed.");
    // The title set through the window is read back from the analyzer itself.
    EXPECT_EQ(sim.analyzer.windowTitle(), "Last Marlix passed.");
}

TEST(Readings, NoiseIsSeededAndSmall) {
    const QString profile = QStringLiteral(R"({"noise": 0.002, "seed": 7})");
    QList<double> first, second;
    // Each run takes the four port 1 receiver readings, which end without a fifth at the default 9
    // GHz maximum, and then port 2's single trace-noise band. That puts trace noise at index 4.
    for (QList<double>* readings : {&first, &second}) {
        Sim sim(profile);
        *readings << ReceiversTest(sim, 1) << TraceNoiseTest(sim, 2);
    }
    // The same seed gives bit-identical readings from separate Sims.
    EXPECT_EQ(first, second);
    const ReceiverProfile r = Profile::defaultReceiver(true);
    // The noise moves port 1's reference-receiver mean off its exact value but keeps it within
    // 0.005.
    EXPECT_NE(first[1], -5 + r.level);
    EXPECT_NEAR(first[1], -5 + r.level, 0.005);
    EXPECT_NEAR(first[0], r.flatness, 0.03);
    // The noisy trace-noise value stays within 0.03 of 0.05.
    EXPECT_NEAR(first[4], 0.05, 0.03);

    Sim otherSeed(QStringLiteral(R"({"noise": 0.002, "seed": 8})"));
    // Another seed changes at least one of the four receiver readings.
    EXPECT_NE(ReceiversTest(otherSeed, 1), first.mid(0, 4));
}

}  // namespace
}  // namespace marlix::sim
