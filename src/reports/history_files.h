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

// One JSON object per pass, with its measurements, on one line.
QByteArray PassJsonLine(const PassRecord& pass);

}  // namespace marlix
