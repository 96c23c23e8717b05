#include <QString>
#include <cmath>

#include "app/prompts.h"
#include "app/session.h"
#include "instrument/number_text.h"
#include "app/session_helpers.h"
#include "hardware_tests/result_recording.h"

namespace marlix {

namespace {

constexpr int kTestIndex = 4;
constexpr int kStageCount = 8;
constexpr int kReferenceStage = 3;  // 15 dB: the level every stage is compared with

// One attenuator register per pair of ports, 16777216 (hex 1000000) apart.
qint32 attenuatorAddress(qint16 portPair) { return 66596 + (portPair - 1) * 16777216; }

// The register word that selects 5 * k dB.
qint32 stageCode(int k) { return (7 - k) * 2228224; }

void writeStage(Session& s, qint32 address, int k) {
    // The address takes the sign position of the number, so two blanks
    // follow LONG; the application's parser expects exactly this text.
    s.analyzer.parser->Execute(QStringLiteral("DIAG:POKE:LONG ") + SignedBlankNumber(address) +
                               QLatin1Char(',') + PlainNumber(stageCode(k)));
}

}  // namespace

void RunSourceAttenuatorTest(Session& s) {
    s.CurrentTest = kTestIndex;
    float Lim = s.TestLimit[kTestIndex][0];
    const int port = s.CurrentPort;
    const qint32 address = attenuatorAddress(s.PortPair);

    UserMsgBox(s, QStringLiteral("Checking Source Attenuator"));
    LogTestBanner(s, kTestIndex);
    PresetAnalyzer(s);
    AnalyzerObjects& a = s.analyzer;
    a.activeChannel = a.app->GetActiveChannel();
    a.activeMeasurement = a.app->GetActiveMeasurement();

    a.activeMeasurement->SetParameter(s.ReferenceName.at(port - 1), port);
    a.activeChannel->SetIfBandwidth(10000);
    a.activeChannel->SetSweepType(3);
    a.activeChannel->SetCwFrequency(3e9);
    a.activeChannel->SetPortPower(port, 0.0);
    a.activeChannel->TriggerSingleSweep(true);

    writeStage(s, address, kReferenceStage);
    a.activeChannel->TriggerSingleSweep(true);
    a.activeMeasurement->StoreTraceToMemory();
    a.activeMeasurement->SetTraceMath(3);
    a.activeMeasurement->GetTraceDisplay()->SetScalePerDivision(5);
    s.clock.processEvents();

    for (int k = 0; k < kStageCount; ++k) {
        writeStage(s, address, k);
        // The 35 dB stage is the least accurate one and gets half a dB more.
        if (k == kStageCount - 1) Lim = Lim + 0.5f;
        a.activeChannel->TriggerSingleSweep(true);
        const float Mean = float(RoundHalfEven(a.activeMeasurement->GetTraceMean(), 2));
        const float Err = float(5 * k) + Mean - 15.0f;

        QString line =
            QStringLiteral("Port ") + PlainNumber(port) + QStringLiteral(" Attenuation stage: ") +
            PlainNumber(5 * k) + QStringLiteral(" mean 3 GHz level = ") + SignedBlankNumber(Mean) +
            QStringLiteral(" dB.  Expected = ") + PlainNumber(15 - 5 * k) + QStringLiteral(" dB.");
        if (s.settings.ShowSpecs) {
            line += QStringLiteral("        Limit = ") + PlainNumber(5 * k) +
                    QStringLiteral(" +/- ") + PlainNumber(Lim);
        }
        ReportMeasured(s, std::fabs(Err) <= Lim, line,
                       {QStringLiteral("Port ") + PlainNumber(port) +
                            QStringLiteral(" Atten stage: ") + PlainNumber(5 * k) +
                            QStringLiteral(" mean 2 GHz error"),
                        Err, QStringLiteral("dB"), -Lim, Lim});
        // The CSV label has always said 2 GHz; readers of the file key on it.
        WriteCsvLine(s, QStringLiteral("Port ") + PlainNumber(port) +
                            QStringLiteral(" Atten stage: ") + PlainNumber(5 * k) +
                            QStringLiteral(" mean 2 GHz error = ") + SignedBlankNumber(Err) +
                            QStringLiteral("dB. "));
    }

    if (s.CurrentPort >= s.info.NumPorts) MarkPass(s);
}

}  // namespace marlix
