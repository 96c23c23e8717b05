#pragma once

// How a program run stands and how it ended. The run marks each point it
// reaches; the exit status and the verdict left in the analyzer's title are
// read from here alone, so no two places can disagree about them.

#include <QString>

namespace marlix {

enum class RunStage {
    NothingRun,   // no pass has started
    PassRunning,  // a pass has started and has no verdict yet
    Passed,       // the last pass ended without a failure
    Failed,       // the last pass ended with a failure
    Error,        // an error ended the program
    Stopped,      // the operator ended the program before the check finished
};

class RunOutcome {
public:
    // Begin: a loop run has passes to come until its last verdict, and an
    // Exit before then stops the check.
    void runBegins(bool looping);
    void passStarts();
    // The verdict of a pass; `lastOfRun` ends a loop run's passes to come.
    void passEnds(bool failed, bool lastOfRun);
    // Exit (or what stands for it): a stop while the check is unfinished,
    // otherwise the run keeps the verdict it reached. `failedSoFar` says
    // whether the pass under way has already reported a failure.
    void exitPressed(bool failedSoFar);
    // A question answered so that the program ends before any check.
    void stopped();
    // An error ends the program; its description is kept for the report.
    void errorEnds(const QString& description, bool failedSoFar);

    RunStage stage() const { return stage_; }
    // A pass started and the program ends without its verdict.
    bool verdictMissing() const { return verdictMissing_; }
    // The loop's own verdict: some pass of the loop run failed.
    bool anyLoopFailed() const { return anyLoopFailed_; }
    const QString& errorDescription() const { return error_; }

    // 0 passed or nothing run, 1 failed (in a loop run: any pass failed),
    // 2 error, 3 stopped by the operator.
    int exitStatus() const;
    // Whether the verdict left for an outside reader must be the failed
    // one: a failure seen, or an error that ended the run.
    bool reportsFailure() const;

private:
    RunStage stage_ = RunStage::NothingRun;
    bool looping_ = false;
    bool passesToCome_ = false;
    bool verdictMissing_ = false;
    bool lastPassFailed_ = false;
    bool anyLoopFailed_ = false;
    QString error_;
};

}  // namespace marlix
