#include "hardware_tests/result_recording.h"

#include "app/prompts.h"
#include "app/screen_pacing.h"
#include "app/session.h"
#include "app/session_helpers.h"
#include "app/history.h"
#include "app/history_end.h"

namespace marlix {

namespace {

const QString kFailurePrefix = QStringLiteral("===>>> ");
const QString kPassPrefix = QStringLiteral("       ");

CellState& currentCell(Session& s) { return s.window.state().cells.at(s.CurrentTest); }

// Recorded just before its log line, so the history holds every line the
// log does even when the program is killed between the two.
void record(Session& s, const Measured& m, bool passed, const QString& text) {
    MeasurementRecord r;
    r.testIndex = s.CurrentTest;
    r.testName = s.TestName.at(s.CurrentTest);
    // System, Phase Lock and Receiver Cal run once a pass, for no port.
    r.port = s.CurrentTest >= 3 ? s.CurrentPort : 0;
    r.measured = m;
    r.passed = passed;
    r.recorded = s.now();
    RecordMeasurement(s, r);
    // A failing line without a number says what went wrong only in its text.
    if (!passed && !m.value) RecordFailureText(s, r, text);
}

}  // namespace

void LogTestBanner(Session& s, int testIndex) {
    s.ResultsLog.writeLine(QString());
    s.ResultsLog.writeLine(QString(46, QLatin1Char('-')));
    s.ResultsLog.writeLine(QStringLiteral("Beginning of ") + s.TestName.at(testIndex) +
                           QStringLiteral(" test."));
}

void ReportFailure(Session& s, const QString& msg, const Measured& m) {
    currentCell(s) = CellState::Fail;
    s.AnyFail = true;
    s.window.state().promptColour = colours::PromptFailure;
    UserMsgBox(s, kFailurePrefix + msg);
    record(s, m, false, msg);
    s.ResultsLog.writeLine(kFailurePrefix + msg);
    PaceScreen(s, PacingWait::Failure);
    if (s.window.state().pauseOnFailure) cmdPause_Click(s);
    s.window.state().promptColour = colours::PromptNeutral;
    s.window.notifyChanged();
}

void ReportPass(Session& s, const QString& msg, const Measured& m) {
    if (currentCell(s) != CellState::Fail) currentCell(s) = CellState::PendingPass;
    UserMsgBox(s, msg);
    record(s, m, true, msg);
    s.ResultsLog.writeLine(kPassPrefix + msg);
    PaceScreen(s, PacingWait::PassLine);
}

void ReportMeasured(Session& s, bool within, const QString& msg, const Measured& m) {
    if (within) {
        ReportPass(s, msg, m);
    } else {
        ReportFailure(s, msg, m);
    }
}

void MarkPass(Session& s) {
    if (currentCell(s) != CellState::Fail) currentCell(s) = CellState::Pass;
    s.window.notifyChanged();
    PaceScreen(s, PacingWait::CellClosed);
}

void WriteCsvLine(Session& s, const QString& line) { s.ResultsCsv.writeLine(line); }

}  // namespace marlix
