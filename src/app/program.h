#pragma once

#include <QString>
#include <QStringList>

namespace marlix {

class Session;

// Start-up, then the operator's actions until the program ends. Returns the
// exit status: 0 passed or no pass, 1 failed, 2 error, 3 operator stop.
int RunProgram(Session& s, const QString& commandLine);

// The program's own command line as one string. A value given behind
// /ResourceName or /InstrumentName gets its double quotes back when the
// shell took them away.
QString JoinCommandLine(const QStringList& arguments);

}  // namespace marlix
