#pragma once

#include <QString>

namespace marlix {

// Creates `path` unless it exists; `withParents` creates the folders above it
// too. Throws FileError carrying the system's reason.
void MakeFolder(const QString& path, bool withParents = false);

}  // namespace marlix
