#pragma once

// The history kept on this computer, read and passed on: every
// instrument's MarlixHistory.db under the results folder, and the JSON
// Lines export.

#include <QStringList>

#include "reports/history_record.h"

namespace marlix {

// Every <resultsRoot>/<model>_<serial>/MarlixHistory.db there is.
QStringList HistoryFilesUnder(const QString& resultsRoot);

// The passes of these files (of one serial unless empty), in start order.
// A file that cannot be read is named in *error and skipped.
QList<PassRecord> ReadHistory(const QStringList& files, const QString& serial, QString* error);

// The export's version, on every line: a reader refuses lines of a version
// it does not know. docs/history-format.md describes it.
inline constexpr int kHistoryExportSchema = 1;

// One JSON object per pass, with its measurements, on one line.
QByteArray PassJsonLine(const PassRecord& pass);

// Writes the passes of these files (of one serial unless empty) as JSON
// Lines in start order, reading one pass at a time. Returns how many; a file
// that cannot be read is named in *error.
int ExportHistory(const QStringList& files, const QString& serial, FILE* out, QString* error);

}  // namespace marlix
