#include "instrument/program_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace marlix {

namespace {

// QCoreApplication knows the program's folder only once it exists; the test
// suites and a history command may ask before.
QString programFolder() {
    if (QCoreApplication::instance()) return QCoreApplication::applicationDirPath();
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).path();
}

}  // namespace

QString ProgramVersion() { return QStringLiteral(MARLIX_VERSION); }

QString DataFile(const QString& relative) { return DataFile(relative, programFolder()); }

QString DataFile(const QString& relative, const QString& programFolder) {
    const QDir folder(programFolder);
    const QString installed =
        QDir::cleanPath(folder.filePath(QStringLiteral("../share/marlix/") + relative));
    if (QFileInfo::exists(installed)) return installed;
    const QString built = QDir::cleanPath(folder.filePath(QStringLiteral("share/marlix/") + relative));
    return QFileInfo::exists(built) ? built : installed;
}

}  // namespace marlix
