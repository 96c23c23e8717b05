#include <QString>
#include <array>
#include <cmath>

#include "app/prompts.h"
#include "app/session.h"
#include "instrument/number_text.h"
#include "app/session_helpers.h"
#include "hardware_tests/result_recording.h"

namespace marlix {

namespace {

constexpr int kTestIndex = 7;
constexpr double kReferenceBandwidth = 10000;
constexpr double kMaxStop = 20e9;

// |marker value| at the trace's minimum or maximum, as read and rounded.
float markerMagnitude(Marker& marker, bool maximum) {
    if (maximum) {
        marker.SearchMaximum();
    } else {
        marker.SearchMinimum();
    }
    return std::fabs(float(RoundHalfEven(marker.GetMarkerValue(1), 3)));
}

// The pair 1-2, 3-4, ... is tested on its odd port only, so the run for the
// highest odd port is the last of a pass. With an odd number of ports that is
// the last port itself; closing the cell there keeps it from staying Pending.
bool closesCell(const Session& s) {
    const qint16 n = s.info.NumPorts;
    return s.CurrentPort == n - 1 || (n % 2 == 1 && s.CurrentPort == n);
}

}  // namespace

void RunSweepStabilityTest(Session& s) {
    s.CurrentTest = kTestIndex;
    const std::array<QString, 2> modeLabel = {QStringLiteral("Normal Sweep: "),
                                              QStringLiteral("Fast Sweep: ")};
    const std::array<qint16, 4> points = {25, 100, 201, 1601};
    const std::array<qint32, 2> bandwidth = {100000, 300000};
    const std::array<QString, 2> bandwidthLabel = {QStringLiteral("100 KHz"),
                                                   QStringLiteral("300 KHz")};
    const float F = s.settings.WideLimits ? 2.0f : 1.0f;
    const float(&limits)[4] = s.TestLimit[kTestIndex];
    // Indexed by mode + 2 * bandwidth index.
    const std::array<float, 4> limit = {F * limits[0], F * limits[1], F * limits[0], F * limits[2]};
    const int lastMode = s.info.SweepStabilityEnabled ? 1 : 0;
    const int port = s.CurrentPort;
    const QString R = s.ReferenceName.at(port - 1);

    UserMsgBox(s, QStringLiteral("Checking Sweep Stability"));
    LogTestBanner(s, kTestIndex);
    PresetAnalyzer(s);
    AnalyzerObjects& a = s.analyzer;
    a.activeChannel = a.app->GetActiveChannel();
    a.activeMeasurement = a.app->GetActiveMeasurement();
    Channel& channel = *a.activeChannel;
    Measurement& measurement = *a.activeMeasurement;

    measurement.SetParameter(R, port);

    // A zero-span trace at 1 GHz shows how far the wide bandwidth shifts the
    // level as a whole; that shift is not instability and is taken out of
    // the 300 kHz readings below.
    channel.SetStartFrequency(1e9);
    channel.SetStopFrequency(1e9);
    const auto display = measurement.GetTraceDisplay();
    display->SetScalePerDivision(2);
    display->SetReferencePosition(7);
    channel.SetNumberOfPoints(51);
    channel.SetExtendedChannelSetting(1);
    channel.SetIfBandwidth(kReferenceBandwidth);
    channel.TriggerSingleSweep(true);
    measurement.StoreTraceToMemory();
    measurement.SetTraceMath(3);
    channel.SetIfBandwidth(bandwidth[0]);
    channel.TriggerSingleSweep(true);
    const float Offset = float(RoundHalfEven(measurement.GetTraceMean(), 3));

    channel.SetStartFrequency(1e7);
    channel.SetStopFrequency(s.info.MaxFrequency);
    if (channel.GetStopFrequency() > kMaxStop) channel.SetStopFrequency(kMaxStop);
    channel.TriggerSingleSweep(true);

    for (int mode = 0; mode <= lastMode; ++mode) {
        if (mode == 0) {
            channel.SetFastSweepMode(false);
        } else {
            channel.SetFastSweepMode(true);
            if (s.info.NumPorts > 2 && s.info.SweepStabilityEnabled) channel.SetDwellTime(5e-6);
        }
        for (const qint16 N : points) {
            for (int i = 0; i < 2; ++i) {
                channel.SetAveraging(false);
                const QString heading = modeLabel[mode] + PlainNumber(int(N)) +
                                        QStringLiteral(" points at ") + bandwidthLabel[i];
                UserMsgHeading(s, heading + QStringLiteral(":   "));
                Delay(s, 250);

                measurement.SetTraceMath(0);
                channel.SetIfBandwidth(kReferenceBandwidth);
                channel.SetNumberOfPoints(N);
                channel.TriggerSingleSweep(true);
                measurement.StoreTraceToMemory();
                measurement.SetTraceMath(3);

                channel.SetIfBandwidth(bandwidth[i]);
                channel.SetAveragingFactor(4);
                channel.RestartAveraging();
                channel.SetAveraging(true);
                channel.TriggerSweeps(4, true);

                const auto marker = measurement.GetMarker(1);
                float A = markerMagnitude(*marker, false);
                if (i == 1) A = A - Offset;
                float B = markerMagnitude(*marker, true);
                if (i == 1) B = B - Offset;
                const float Worst = B > A ? B : A;

                QString line = heading + QStringLiteral(": ") + SignedBlankNumber(Worst) +
                               QStringLiteral(" dB.");
                // The CSV keeps the bare reading, without the limit tail.
                WriteCsvLine(s, line);
                if (s.settings.ShowSpecs) {
                    line += QStringLiteral("        Limit = ") + PlainNumber(limit[mode + 2 * i]);
                }
                ReportMeasured(s, Worst <= limit[mode + 2 * i], line,
                               {heading, Worst, QStringLiteral("dB"), {}, limit[mode + 2 * i]});
            }
        }
    }

    if (closesCell(s)) MarkPass(s);
}

}  // namespace marlix
