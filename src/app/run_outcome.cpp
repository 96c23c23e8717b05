/*
 * Tracks the run as a small state machine. Begin records whether it loops, and each pass moves
 * stage_ to PassRunning and then to Passed or Failed. Exit or an error can override that stage.
 * exitStatus and reportsFailure read only these fields.
 */
#include "app/run_outcome.h"

namespace marlix {

void RunOutcome::runBegins(bool looping) {
    looping_ = looping;
    // A loop run has passes to come until passEnds sees its last one. A single run has none, so an
    // Exit after its verdict keeps that verdict.
    passesToCome_ = looping;
}

void RunOutcome::passStarts() {
    stage_ = RunStage::PassRunning;
    verdictMissing_ = true;
    lastPassFailed_ = false;
}

void RunOutcome::passEnds(bool failed, bool lastOfRun) {
    stage_ = failed ? RunStage::Failed : RunStage::Passed;
    verdictMissing_ = false;
    lastPassFailed_ = failed;
    if (looping_ && failed) anyLoopFailed_ = true;
    if (lastOfRun) passesToCome_ = false;
}

void RunOutcome::exitPressed(bool failedSoFar) {
    if (stage_ == RunStage::PassRunning || passesToCome_) {
        stage_ = RunStage::Stopped;
        // A failure already reported stays one, though the pass is cut short.
        if (verdictMissing_ && failedSoFar) {
            lastPassFailed_ = true;
            if (looping_) anyLoopFailed_ = true;
        }
    }
}

void RunOutcome::stopped() { stage_ = RunStage::Stopped; }

void RunOutcome::errorEnds(const QString& description, bool failedSoFar) {
    stage_ = RunStage::Error;
    error_ = description;
    if (verdictMissing_ && failedSoFar) lastPassFailed_ = true;
}

int RunOutcome::exitStatus() const {
    switch (stage_) {
        case RunStage::NothingRun: return 0;
        // A loop run whose last pass passed still exits with 1 when an earlier pass failed.
        case RunStage::Passed: return anyLoopFailed_ ? 1 : 0;
        case RunStage::Failed: return 1;
        case RunStage::Error: return 2;
        case RunStage::PassRunning:
        case RunStage::Stopped: return 3;
    }
    return 3;
}

bool RunOutcome::reportsFailure() const {
    if (stage_ == RunStage::Error) return true;
    return looping_ ? anyLoopFailed_ : lastPassFailed_;
}

}  // namespace marlix
