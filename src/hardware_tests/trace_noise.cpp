/*
 * Measures sweep-to-sweep trace noise on the receiver of the current port. After a preset it takes
 * one stepped sweep at 1 kHz IF bandwidth and stores it to memory. It then switches the trace to
 * data divided by memory and sweeps again, so the second trace shows only what changed between the
 * sweeps. That trace's peak-to-peak in dB, rounded half-even to three decimals, must not exceed
 * the test's limit. An analyzer whose preset stop lies above 20 GHz gets a second pass from 20 to
 * 26.5 GHz, with its own label and limit.
 */
#include <QString>
#include <array>

#include "app/prompts.h"
#include "app/session.h"
#include "instrument/number_text.h"
#include "app/session_helpers.h"
#include "hardware_tests/result_recording.h"

namespace marlix {

namespace {

constexpr int kTestIndex = 6;
// Above this the source and receivers change band, so the upper part of a
// wide analyzer is measured on its own with its own limit.
constexpr double kBandEdge = 20e9;
constexpr double kUpperBandStop = 26.5e9;

}  // namespace

void RunTraceNoiseTest(Session& s) {
    s.CurrentTest = kTestIndex;
    const std::array<QString, 2> label = {QStringLiteral("Trace Noise on Input "),
                                          QStringLiteral("20-26.5GHz Trace Noise on Input ")};
    const std::array<float, 2> limit = {s.TestLimit[kTestIndex][0], s.TestLimit[kTestIndex][1]};
    const int port = s.CurrentPort;
    // Ports count from 1 and the receiver list from 0, so port 1 uses the first name.
    const QString T = s.ReceiverName.at(port - 1);

    UserMsgBox(s, QStringLiteral("Checking Trace Noise on Input ") + T);
    LogTestBanner(s, kTestIndex);
    PresetAnalyzer(s);
    AnalyzerObjects& a = s.analyzer;

    a.activeChannel = a.app->GetActiveChannel();
    a.activeChannel->SetSweepGenerationMode(0);
    a.activeChannel->SetIfBandwidth(1000);
    a.activeMeasurement = a.app->GetActiveMeasurement();
    a.activeMeasurement->SetParameter(T, port);

    int lastBand = 0;
    // With a preset stop of 26.5e9, band 0 is clipped to end at 20 GHz and band 1 then covers 20
    // to 26.5 GHz. With a stop of 13.5e9, only band 0 runs, over the preset range.
    if (a.activeChannel->GetStopFrequency() > kBandEdge) {
        a.activeChannel->SetStopFrequency(kBandEdge);
        lastBand = 1;
    }

    for (int band = 0; band <= lastBand; ++band) {
        if (band == 1) {
            a.activeChannel->SetStartFrequency(kBandEdge);
            a.activeChannel->SetStopFrequency(kUpperBandStop);
        }
        a.activeChannel->TriggerSingleSweep(true);
        a.activeMeasurement->StoreTraceToMemory();
        a.activeMeasurement->SetTraceMath(3);
        a.activeMeasurement->GetTraceDisplay()->SetScalePerDivision(1);

        a.activeChannel->TriggerSingleSweep(true);
        const float Pk = float(RoundHalfEven(a.activeMeasurement->GetTracePeakToPeak(), 3));

        QString line = label[band] + T + QStringLiteral(" pk-pk = ") + SignedBlankNumber(Pk) +
                       QStringLiteral(" dB. ");
        if (s.settings.ShowSpecs) {
            line += QStringLiteral("       Limit = ") + PlainNumber(limit[band]);
        }
        ReportMeasured(s, Pk <= limit[band], line,
                       {label[band] + T, Pk, QStringLiteral("dB"), {}, limit[band]});
        WriteCsvLine(s, label[band] + T + QStringLiteral(", ") + SignedBlankNumber(Pk));
    }

    // Only the run on the highest-numbered port marks the pass.
    if (s.CurrentPort == s.info.NumPorts) MarkPass(s);
}

}  // namespace marlix
