#pragma once

// Where the program's own files are, and which version it is. The program
// is installed as PREFIX/bin/marlix with its files in PREFIX/share/marlix;
// the build folder holds the program itself and a share/marlix of links into
// the source tree. So the files are found from wherever the program lies,
// never from a path fixed when it was built.

#include <QString>

namespace marlix {

// The program's version, set once in the build ("1.0.0").
QString ProgramVersion();

// PREFIX/share/marlix/<relative> of the running program, or, in the build
// folder, the same file under <build>/share/marlix. When neither exists, the
// installed place, so that a message names where the file was looked for.
QString DataFile(const QString& relative);
// The same for a program in `programFolder`.
QString DataFile(const QString& relative, const QString& programFolder);

}  // namespace marlix
