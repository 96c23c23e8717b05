/*
 * Measures one receiver's dynamic range for the current port. It sweeps the receiver with its own
 * port as source and takes the trace mean as the full level. It then moves the source to another
 * port, sweeps again and takes the marker maximum as the noise level. The difference is judged
 * against TestLimit[5][0] and goes to the screen, log, history and CSV through the
 * result_recording helpers.
 */
#include <QString>

#include "app/prompts.h"
#include "app/session.h"
#include "instrument/number_text.h"
#include "app/session_helpers.h"
#include "hardware_tests/result_recording.h"

namespace marlix {

namespace {
constexpr int kTestIndex = 5;
}  // namespace

void RunNoiseFloorTest(Session& s) {
    s.CurrentTest = kTestIndex;
    const float Lim = s.TestLimit[kTestIndex][0];
    const int port = s.CurrentPort;
    const QString T = s.ReceiverName.at(port - 1);

    UserMsgBox(s, QStringLiteral("Checking Noise Floor/Dynamic Range on ") + T);
    LogTestBanner(s, kTestIndex);
    PresetAnalyzer(s);
    AnalyzerObjects& a = s.analyzer;

    a.activeChannel = a.app->GetActiveChannel();
    a.activeChannel->SetIfBandwidth(1000);
    a.activeMeasurement = a.app->GetActiveMeasurement();
    const auto display = a.activeMeasurement->GetTraceDisplay();
    display->SetReferencePosition(8);
    display->SetScalePerDivision(20);

    a.activeMeasurement->SetParameter(T, port);
    a.activeChannel->TriggerSingleSweep(true);
    // Rounded to two decimals before the subtraction, so the range is built from the figures as
    // shown.
    const float Full = float(RoundHalfEven(a.activeMeasurement->GetTraceMean(), 2));

    // The receiver stays the same; only the source moves away, so what is
    // left on the trace is the receiver's own noise floor.
    if (port == 1) {
        a.activeMeasurement->SetParameter(s.ReceiverName.at(0), 2);
    } else {
        a.activeMeasurement->SetParameter(T, 1);
    }
    a.app->SetApplicationOption(false);

    a.activeChannel->TriggerSingleSweep(true);
    const auto marker = a.activeMeasurement->GetMarker(1);
    marker->SearchMaximum();
    const float Noise = float(RoundHalfEven(marker->GetMarkerValue(1), 2));

    // For example, Full -10.00 and Noise -95.50 give Range 85.5, which passes a limit of 80.
    const float Range = Full - Noise;
    QString line = QStringLiteral("Dynamic Range on ") + T + QStringLiteral(" = ") +
                   SignedBlankNumber(Range) + QStringLiteral(" dB. ");
    if (s.settings.ShowSpecs) line += QStringLiteral("       Limit = ") + PlainNumber(Lim);
    ReportMeasured(s, Range >= Lim, line,
                   {QStringLiteral("Dynamic Range on ") + T, Range, QStringLiteral("dB"), Lim, {}});
    WriteCsvLine(s, QStringLiteral("Dynamic Range on ") + T + QStringLiteral(", ") +
                        SignedBlankNumber(Range));

    // The test runs once per port, so the cell closes only on the last port's run; any earlier
    // failure keeps it Fail.
    if (s.CurrentPort == s.info.NumPorts) MarkPass(s);
}

}  // namespace marlix
