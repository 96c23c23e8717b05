#pragma once

// Passes going from this computer's history files to the fleet database
// that MARLIX_HISTORY names: each pass once it is over, whole, in one
// transaction, and marked sent in its file only when the fleet has it.

#include <QStringList>
#include <cstdio>

#include "reports/fleet_url.h"

namespace marlix {

class HistoryStore;

// How a fleet that did not take a pass is reported: a role refused
// something, or the server could not be reached.
QString FleetProblemText(const QString& shown, const QString& reason, bool permission);

struct FleetSendResult {
    int sent = 0;
    int failed = 0;
    QString problem;  // the first failure, as FleetProblemText words it
    bool connectionFailed = false;
};

// Sends the passes `ids` of the history `local` (opened for writing, to mark
// them) to `*fleet`, connecting to `target` first when *fleet is empty.
// Stops at the first pass the fleet does not take (the rest would fail
// alike); the caller then drops the connection (`connectionFailed`).
FleetSendResult SendPasses(HistoryStore& local, const QStringList& ids, const FleetTarget& target,
                           std::unique_ptr<HistoryStore>* fleet);

// --sync-history: every pass of these files that is over and not yet in the
// fleet. Prints what it did; returns the exit status (0: all sent, 2:
// something could not be).
int SyncHistory(const QStringList& files, FILE* out, FILE* err);

}  // namespace marlix
