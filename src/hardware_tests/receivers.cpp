#include <cmath>

#include "app/prompts.h"
#include "app/session.h"
#include "instrument/number_text.h"
#include "app/session_helpers.h"
#include "hardware_tests/result_recording.h"

namespace marlix {

namespace {

QString limitTail(const Session& s, float limit) {
    return s.settings.ShowSpecs ? QStringLiteral("       Limit = ") + PlainNumber(limit) : QString();
}

// One receiver: its flatness and its mean level against the source power.
// `label` starts the screen lines ("R1" or "Receiver A"); the CSV lines
// always name the receiver as "Receiver <name>".
void CheckReceiver(Session& s, const QString& name, const QString& label, float pkLimit,
                   float meanLimit) {
    Measurement& m = *s.analyzer.activeMeasurement;
    UserMsgBox(s, QStringLiteral("Checking ") + name + QStringLiteral(" Receiver Response"));
    m.SetParameter(name, s.CurrentPort);
    s.analyzer.activeChannel->TriggerSingleSweep(true);
    const float pk = static_cast<float>(RoundHalfEven(m.GetTracePeakToPeak(), 2));
    // Kept in double: a two-decimal mean such as -6.3 widened back from
    // single precision would carry a residue that fails an error reading
    // exactly its limit.
    const double mean = RoundHalfEven(m.GetTraceMean(), 2);

    const QString csvName = QStringLiteral("Receiver ") + name;
    const QString dB = QStringLiteral("dB");
    ReportMeasured(s, pk <= pkLimit,
                   label + QStringLiteral(" pk-pk level = ") + SignedBlankNumber(pk) +
                       QStringLiteral(" dB. ") + limitTail(s, pkLimit),
                   {csvName + QStringLiteral(" pk-pk level"), pk, dB, {}, pkLimit});

    const double err = std::fabs(s.info.SourcePower - mean);
    const double shownErr = RoundHalfEven(err, 2);
    // Judged on the unrounded error, in single precision like the limit.
    ReportMeasured(s, static_cast<float>(err) <= meanLimit,
                   label + QStringLiteral(" Mean error = ") + SignedBlankNumber(shownErr) +
                       QStringLiteral(" dB. ") + limitTail(s, meanLimit),
                   {csvName + QStringLiteral(" Mean error"), err, dB, {}, meanLimit});

    WriteCsvLine(s, csvName + QStringLiteral(" pk-pk level, ") + SignedBlankNumber(pk));
    WriteCsvLine(s, csvName + QStringLiteral(" Mean error, ") + SignedBlankNumber(shownErr));
}

}  // namespace

void RunReceiversTest(Session& s) {
    s.CurrentTest = 3;
    const float pkRef = s.TestLimit[3][0];
    const float pkTest = s.TestLimit[3][1];
    float meanLim = s.TestLimit[3][2];
    if (s.settings.WideLimits) meanLim = meanLim * 2;
    LogTestBanner(s, 3);
    PresetAnalyzer(s);

    AnalyzerObjects& a = s.analyzer;
    a.activeChannel = a.app->GetActiveChannel();
    // The receivers' flatness limits hold up to 20 GHz; above that the test
    // receiver has a sweep of its own.
    if (a.activeChannel->GetStopFrequency() > 20e9) a.activeChannel->SetStopFrequency(20e9);
    a.activeMeasurement = a.app->GetActiveMeasurement();
    a.activeChannel->SetIfBandwidth(1000);
    a.activeChannel->SetNumberOfPoints(401);

    const int index = s.CurrentPort - 1;
    const QString ref = s.ReferenceName.at(index);
    const QString test = s.ReceiverName.at(index);
    CheckReceiver(s, ref, ref, pkRef, meanLim);
    CheckReceiver(s, test, QStringLiteral("Receiver ") + test, pkTest, meanLim);

    if (s.info.MaxFrequency > 21e9) {
        const float pk26 = s.TestLimit[3][3];
        a.activeChannel->SetStartFrequency(1e9);
        a.activeChannel->SetStopFrequency(s.info.MaxFrequency);
        a.activeChannel->TriggerSingleSweep(true);
        const float pk =
            static_cast<float>(RoundHalfEven(a.activeMeasurement->GetTracePeakToPeak(), 2));
        // The label names the top of the range of the largest models,
        // whatever this analyzer's own top is.
        const QString label = QStringLiteral("Receiver ") + test +
                              QStringLiteral(" pk-pk level to 26.5GHz");
        ReportMeasured(s, pk <= pk26,
                       label + QStringLiteral(" = ") + SignedBlankNumber(pk) +
                           QStringLiteral(" dB. ") + limitTail(s, pk26),
                       {label, pk, QStringLiteral("dB"), {}, pk26});
        WriteCsvLine(s, label + QStringLiteral(", ") + SignedBlankNumber(pk));
    }

    if (s.CurrentPort == s.info.NumPorts) MarkPass(s);
}

}  // namespace marlix
