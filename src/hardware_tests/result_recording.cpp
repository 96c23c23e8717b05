#include "hardware_tests/result_recording.h"

#include "app/prompts.h"
#include "app/session.h"
#include "instrument/session_helpers.h"

namespace marlix {

namespace {

const QString kFailurePrefix = QStringLiteral("===>>> ");
const QString kPassPrefix = QStringLiteral("       ");

CellState& currentCell(Session& s) { return s.window.state().cells.at(s.CurrentTest); }

}  // namespace

void LogTestBanner(Session& s, int testIndex) {
    s.ResultsLog.writeLine(QString());
    s.ResultsLog.writeLine(QString(46, QLatin1Char('-')));
    s.ResultsLog.writeLine(QStringLiteral("Beginning of ") + s.TestName.at(testIndex) +
                           QStringLiteral(" test."));
}

void ReportFailure(Session& s, const QString& msg) {
    currentCell(s) = CellState::Fail;
    s.AnyFail = true;
    s.window.state().promptColour = colours::PromptFailure;
    UserMsgBox(s, kFailurePrefix + msg);
    s.ResultsLog.writeLine(kFailurePrefix + msg);
    Delay(s, 1500);
    if (s.window.state().pauseOnFailure) cmdPause_Click(s);
    s.window.state().promptColour = colours::PromptNeutral;
    s.window.notifyChanged();
}

void ReportPass(Session& s, const QString& msg) {
    if (currentCell(s) != CellState::Fail) currentCell(s) = CellState::PendingPass;
    UserMsgBox(s, msg);
    s.ResultsLog.writeLine(kPassPrefix + msg);
    Delay(s, 200);
}

void MarkPass(Session& s) {
    if (currentCell(s) != CellState::Fail) currentCell(s) = CellState::Pass;
    s.window.notifyChanged();
    Delay(s, 400);
}

void WriteCsvLine(Session& s, const QString& line) { s.ResultsCsv.writeLine(line); }

}  // namespace marlix
