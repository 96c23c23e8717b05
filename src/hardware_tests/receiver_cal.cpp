/*
 * Checks that receiver R1, with port 1 as source, reads the analyzer's source power. It sweeps 100
 * MHz to 3 GHz and rounds the trace mean to two decimals. It compares that mean's deviation from
 * info.SourcePower with TestLimit[2][0], which is doubled under WideLimits. It runs once a pass,
 * for no port, and closes its cell itself.
 */
#include <cmath>

#include "app/prompts.h"
#include "app/session.h"
#include "instrument/number_text.h"
#include "app/session_helpers.h"
#include "hardware_tests/result_recording.h"

namespace marlix {

void RunReceiverCalTest(Session& s) {
    float limit = s.TestLimit[2][0];
    // Doubling, for example, a 0.5 dB limit gives 1.0 dB, in both the judgement and the reported
    // band.
    if (s.settings.WideLimits) limit = limit + limit;
    s.CurrentTest = 2;
    UserMsgBox(s, QStringLiteral("Checking Receiver Calibration"));
    LogTestBanner(s, s.CurrentTest);
    PresetAnalyzer(s);
    AnalyzerObjects& a = s.analyzer;
    a.activeChannel = a.app->GetActiveChannel();
    a.activeMeasurement = a.app->GetActiveMeasurement();
    a.activeMeasurement->SetParameter(QStringLiteral("R1"), 1);
    a.activeChannel->SetChannelSwitch(true);
    a.activeChannel->SetStartFrequency(100000000);
    a.activeChannel->SetStopFrequency(3000000000);
    a.activeChannel->TriggerSingleSweep(true);

    const float level = static_cast<float>(RoundHalfEven(a.activeMeasurement->GetTraceMean(), 2));
    // Judged to the reading's two decimals: the float reading against the
    // double source power leaves digits nobody sees, which would fail a
    // deviation that reads exactly as its limit.
    const float deviation = static_cast<float>(
        RoundHalfEven(std::fabs(static_cast<double>(level) - s.info.SourcePower), 2));

    QString msg = QStringLiteral("R1 Mean level = ") + SignedBlankNumber(level) +
                  QStringLiteral(" dBm.  Expected = ") + PlainNumber(s.info.SourcePower) +
                  QStringLiteral(" dBm.");
    // The history band is SourcePower ± limit, for example -6 to -4 dBm for a source of -5 and a
    // limit of 1.
    const Measured m{QStringLiteral("Rcvr Cal R1 Mean level"), level, QStringLiteral("dBm"),
                     s.info.SourcePower - limit, s.info.SourcePower + limit};
    // For example, a level of -5.30 against a source of -5 gives a deviation of 0.30, which passes
    // a limit of 0.5.
    if (deviation <= limit) {
        if (s.settings.ShowSpecs) msg += QStringLiteral("       Limit = ") + PlainNumber(limit);
        ReportPass(s, msg, m);
    } else {
        msg += QStringLiteral("  Has the Receiver Cal been done?");
        if (s.settings.ShowSpecs) msg += QStringLiteral("        Limit = ") + PlainNumber(limit);
        ReportFailure(s, msg, m);
    }
    WriteCsvLine(s, QStringLiteral("Rcvr Cal R1 Mean level, ") + SignedBlankNumber(level));
    // Called after either branch; MarkPass leaves the cell Fail when ReportFailure has run.
    MarkPass(s);
}

}  // namespace marlix
