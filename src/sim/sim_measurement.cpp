// The active measurement, its trace display and its markers.

#include <algorithm>

#include "sim/receivers.h"
#include "sim/sim_objects.h"
#include "sim/sim_state.h"

namespace marlix::sim {

namespace {

// Trace math mode numbers, as the error message below lists them. Modes 1 and 3 are the two that
// read the stored memory trace, and 3 is the highest mode accepted.
constexpr int kTraceMathMemory = 1;
constexpr int kTraceMathDivide = 3;

}  // namespace

void SimMeasurement::SetParameter(const QString& receiver, int sourcePort) {
    // The receiver name is resolved for this port count and checked, and so is the port, before
    // any state changes, so a rejected call leaves the measurement as it was.
    s_->call("Measurement.SetParameter", {receiver, sourcePort}, [&] {
        const QString name = MeasuredReceiverName(receiver, s_->profile->ports);
        s_->checkReceiver(name);
        s_->checkPort(sourcePort);
        MeasurementState& m = s_->measurement;
        m.receiver = name;
        m.sourcePort = sourcePort;
        // Dropping the data makes the next view() take a fresh sweep with the new receiver and
        // source port, instead of showing the old trace.
        m.data.reset();  // the next sweep shows the new parameter
        // The active measurement is always first in the created list, so that entry is kept in
        // step with the measurement state.
        s_->measurements.first().receiver = name;
        s_->measurements.first().sourcePort = sourcePort;
    });
}

double SimMeasurement::GetTraceMean() {
    // view() sweeps once if there is no data yet and applies the trace math mode, so the mean and
    // peak-to-peak are taken on the trace as it is shown.
    return s_->call("Measurement.GetTraceMean", {}, [&] { return s_->view().mean(); });
}

double SimMeasurement::GetTracePeakToPeak() {
    return s_->call("Measurement.GetTracePeakToPeak", {}, [&] { return s_->view().peakToPeak(); });
}

void SimMeasurement::SetTraceMath(int mode) {
    s_->call("Measurement.SetTraceMath", {mode}, [&] {
        if (mode < 0 || mode > kTraceMathDivide)
            throw AnalyzerError(QStringLiteral("Trace math %1 is not supported (0 data, 1 memory, "
                                               "2 data and memory, 3 data/memory)")
                                    .arg(mode));
        // Only modes 1 and 3 need a stored memory trace. Mode 2 is accepted without one, and
        // view() shows data alone for it.
        if ((mode == kTraceMathMemory || mode == kTraceMathDivide) && !s_->measurement.memory)
            throw AnalyzerError(QStringLiteral("No memory trace: store the data to memory first"));
        s_->measurement.traceMath = mode;
    });
}

void SimMeasurement::StoreTraceToMemory() {
    s_->call("Measurement.StoreTraceToMemory", {}, [&] {
        // With no sweep yet, one sweep is taken first, so the memory always receives a trace.
        if (!s_->measurement.data) s_->sweep();
        // Memory keeps this trace even after SetParameter drops the data, which lets a later
        // data/memory view compare two different sweeps.
        s_->measurement.memory = s_->measurement.data;
    });
}

std::shared_ptr<TraceDisplay> SimMeasurement::GetTraceDisplay() {
    // Each call returns a new display object on the same state, so display settings live in the
    // state and not in the object.
    return s_->call("Measurement.GetTraceDisplay", {},
                    [&] { return std::make_shared<SimDisplay>(s_); });
}

std::shared_ptr<Marker> SimMeasurement::GetMarker(int number) {
    return s_->call("Measurement.GetMarker", {number}, [&] {
        // The marker number is checked only here. SimMarker relies on this and keys markerPoint by
        // the number without checking it again.
        if (number < 1 || number > kMaxMarkers)
            throw AnalyzerError(
                QStringLiteral("Marker %1 does not exist (1 to %2)").arg(number).arg(kMaxMarkers));
        return std::make_shared<SimMarker>(s_, number);
    });
}

void SimDisplay::SetScalePerDivision(double db) {
    s_->call("Display.SetScalePerDivision", {db}, [&] {
        // Written as !(db > 0) so that NaN is rejected along with zero and negative values.
        if (!(db > 0)) throw AnalyzerError(QStringLiteral("Scale per division must be above 0"));
        s_->measurement.scalePerDivision = db;
    });
}

void SimDisplay::SetReferencePosition(double division) {
    // The reference position is stored without any range check.
    s_->call("Display.SetReferencePosition", {division},
             [&] { s_->measurement.referencePosition = division; });
}

void SimMarker::SearchMinimum() {
    // insert replaces any earlier position of this marker. std::min_element picks the first point
    // when several points tie for the minimum.
    s_->call("Marker.SearchMinimum", {},
             [&] { s_->measurement.markerPoint.insert(number_, s_->view().indexOfMin()); });
}

void SimMarker::SearchMaximum() {
    s_->call("Marker.SearchMaximum", {},
             [&] { s_->measurement.markerPoint.insert(number_, s_->view().indexOfMax()); });
}

double SimMarker::GetMarkerValue(int part) {
    return s_->call("Marker.GetMarkerValue", {part}, [&] {
        if (part != 1 && part != 2)
            throw AnalyzerError(
                QStringLiteral("Marker value part %1 does not exist (1 or 2)").arg(part));
        // Taking the view may trigger a sweep, so a marker can be read before anything has swept.
        const TraceView v = s_->view();
        // A marker not yet placed sits in the middle of the trace.
        const qsizetype last = v.deviation.size() - 1;
        // For example, with 201 points last is 200 and an unplaced marker reads point 100. The min
        // keeps a stored index in range when the trace now has fewer points than when the marker
        // was placed.
        const qsizetype point =
            std::min(s_->measurement.markerPoint.value(number_, last / 2), last);
        // A log-magnitude response has no second part.
        return part == 1 ? v.value(point) : 0.0;
    });
}

}  // namespace marlix::sim
