#pragma once

// The history kept on this computer, read and passed on: every
// instrument's MarlixHistory.db under the results folder, the fleet sync
// and the JSON Lines export.

#include <QStringList>
#include <cstdio>

#include "reports/history_record.h"

namespace marlix {

// Every <resultsRoot>/<model>_<serial>/MarlixHistory.db there is.
QStringList HistoryFilesUnder(const QString& resultsRoot);

// The passes of these files (of one serial unless empty), in start order.
// A file that cannot be read is named in *error and skipped.
QList<PassRecord> ReadHistory(const QStringList& files, const QString& serial, QString* error);

// One JSON object per pass, with its measurements, on one line.
QByteArray PassJsonLine(const PassRecord& pass);

// Sends every pass of these files not yet in the fleet database that
// MARLIX_HISTORY names, each once. Prints what it did; returns the exit
// status (0: all sent, 2: something could not be).
int SyncHistory(const QStringList& files, FILE* out, FILE* err);

}  // namespace marlix
