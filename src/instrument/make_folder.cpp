/*
 * Creates a folder, optionally with its parents, and does nothing when it already exists. On
 * failure it throws FileError with the operating system's reason, or a fixed text when the system
 * gave none.
 */
#include "instrument/make_folder.h"

#include <QDir>
#include <QFile>
#include <filesystem>
#include <system_error>

#include "instrument/errors.h"

namespace marlix {

void MakeFolder(const QString& path, bool withParents) {
    if (QDir(path).exists()) return;
    // QDir says only whether it worked; the system's reason comes from here.
    const std::filesystem::path native = QFile::encodeName(path).toStdString();
    std::error_code error;
    const bool made = withParents ? std::filesystem::create_directories(native, error)
                                  : std::filesystem::create_directory(native, error);
    if (!made) {
        const QString reason = error ? QString::fromLocal8Bit(error.message())
                                     : QStringLiteral("something else of that name is in the way");
        throw FileError(QStringLiteral("Cannot create the folder \"%1\": %2")
                            .arg(QDir::toNativeSeparators(path), reason));
    }
}

}  // namespace marlix
