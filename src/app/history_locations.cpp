#include "app/history_locations.h"

#include <QDir>

#include "app/session_helpers.h"
#include "instrument/scpi_backend.h"
#include "reports/history_files.h"

namespace marlix {

namespace {

QString resultsUnder(const QString& dataFolder) {
    return QDir::cleanPath(dataFolder + QStringLiteral("/Service/Results"));
}

}  // namespace

QStringList HistoryRoots(AnalyzerFactory& factory, const QString& resource) {
    // As the check itself routes a resource: a SCPI socket goes over the
    // network, anything else to the simulated analyzer.
    const QString network = resultsUnder(LocalDataFolder());
    if (!resource.isEmpty() && ParseSocketResource(resource)) return {network};
    const QString simulated = resultsUnder(AnalyzerDataFolder(factory));
    if (!resource.isEmpty() || simulated == network) return {simulated};
    return {simulated, network};
}

QStringList HistoryFiles(const QStringList& roots) {
    QStringList files;
    for (const QString& root : roots) files += HistoryFilesUnder(root);
    return files;
}

}  // namespace marlix
