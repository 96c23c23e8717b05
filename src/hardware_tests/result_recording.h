#pragma once

// How every hardware test records what it measured: the test's cell in the
// result grid, the prompt area and the results log stay consistent, and the
// first failure of a pass raises AnyFail.

#include <QString>

#include "reports/history_record.h"

namespace marlix {

class Session;

// An empty line, 46 hyphens and "Beginning of <name> test." in the log.
void LogTestBanner(Session& s, int testIndex);
// Seven blanks and msg in the log; the cell Pending Pass unless it failed.
// `m` goes to the measurement history with the test, port and outcome.
void ReportPass(Session& s, const QString& msg, const Measured& m);
// "===>>> " and msg; the cell Fail, AnyFail set, pause on failure if ticked.
void ReportFailure(Session& s, const QString& msg, const Measured& m);
// One or the other, as `within` says.
void ReportMeasured(Session& s, bool within, const QString& msg, const Measured& m);
// Closes the test's cell as Pass unless it failed.
void MarkPass(Session& s);
// One line in the results CSV file.
void WriteCsvLine(Session& s, const QString& line);

// The eight hardware tests, in the order the run driver calls them.
void RunSystemTest(Session& s);
void RunPhaseLockTest(Session& s);
void RunReceiverCalTest(Session& s);
void RunReceiversTest(Session& s);
void RunSourceAttenuatorTest(Session& s);
void RunNoiseFloorTest(Session& s);
void RunTraceNoiseTest(Session& s);
void RunSweepStabilityTest(Session& s);

}  // namespace marlix
