#pragma once

#include <QString>
#include <QStringList>

namespace marlix {

// The switches are found by searching the command line, so a misspelt one is
// simply not found. These warnings name what was typed: each word starting
// with '/' (or '-' and a letter, or '--' and not one of the program's own
// options) that is no switch, and a /LOOP or /DELAY
// without its number. The run goes on as the search finds it.
QStringList SwitchWarnings(const QString& commandLine);

}  // namespace marlix
