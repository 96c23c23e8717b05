#pragma once

#include <QDateTime>
#include <QString>

namespace marlix {

class Session;

// The verdict left in the analyzer window's title by an automatic run;
// empty when no title is set.
QString ExitTitle(const Session& s, const QDateTime& now);
// What closing the main window does: closes the log, presets the analyzer
// and leaves the verdict title. Once the log is closed, an analyzer that no
// longer answers ends it silently.
void Form_Unload(Session& s);

}  // namespace marlix
