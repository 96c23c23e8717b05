#pragma once

// Where Marlix keeps histories on this computer: each analyzer's results
// folder holds a <model>_<serial>/MarlixHistory.db per instrument. The
// simulated analyzer's results are under its data folder (its profile's
// directoryPath); a network analyzer's under the local data folder
// (~/.local/share/Marlix). The history commands read them all, or the
// one that /ResourceName names.

#include <QStringList>

namespace marlix {

class AnalyzerFactory;

// The results folders (…/Service/Results) to look in, each once: both, or
// with `resource` given the one that analyzer's passes are recorded under.
// Throws Failure for a resource no analyzer could be reached by.
QStringList HistoryRoots(AnalyzerFactory& factory, const QString& resource = {});

// Every history file under those folders, in folder order.
QStringList HistoryFiles(const QStringList& roots);

}  // namespace marlix
