#pragma once

#include <QString>
#include <QStringList>

namespace marlix {

// What --help (or /?) prints: the switches, the console and its commands
// (`consoleCommands`, as the console lists them), the history commands, the
// environment (naming where the shipped profiles are) and the exit statuses.
QString ProgramUsage(const QString& consoleCommands, const QString& profilesFolder);

// --help, -h or /? among the arguments: print the usage and start nothing.
bool AsksForUsage(const QStringList& arguments);
// --version among the arguments.
bool AsksForVersion(const QStringList& arguments);

}  // namespace marlix
