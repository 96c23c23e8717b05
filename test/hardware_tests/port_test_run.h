#pragma once

// Runs a per-port test the way a pass does, and cuts the lines the test
// wrote out of the results log and CSV file.

#include <QString>
#include <QStringList>
#include <string>
#include <vector>

#include "app/session.h"
#include "support/session_fixture.h"

namespace marlix::testing {

using PortTest = void (*)(Session&);

// Lines as standard strings, so that a failed comparison shows their text.
inline std::vector<std::string> lines(const QStringList& list) {
    std::vector<std::string> out;
    for (const QString& line : list) out.push_back(line.toStdString());
    return out;
}

// Opens the files, runs `test` for each port in turn with CurrentPort and
// PortPair set as the driver sets them, closes the files. Returns the state
// of the test's cell after each port.
inline std::vector<CellState> runPorts(SessionFixture& f, PortTest test,
                                       const std::vector<int>& ports) {
    Session& s = *f.session;
    std::vector<CellState> cells;
    f.openFiles();
    for (const int port : ports) {
        s.CurrentPort = qint16(port);
        s.PortPair = qint16((port - 1) / 2 + 1);
        test(s);
        cells.push_back(f.window.state().cells.at(s.CurrentTest));
    }
    f.closeFiles();
    return cells;
}

// The log from the empty line before the first test banner up to, not
// including, the footer.
inline QStringList testSection(const SessionFixture& f) {
    const QStringList log = f.logLines();
    const qsizetype first = log.indexOf(QString(46, QLatin1Char('-'))) - 1;
    const qsizetype footer = log.lastIndexOf(QString(22, QLatin1Char('='))) - 1;
    if (first < 0 || footer < first) return {QStringLiteral("<no test section in the log>")};
    return log.mid(first, footer - first);
}

// The CSV lines between the header and the verdict.
inline QStringList csvMeasurements(const SessionFixture& f) {
    const QStringList csv = f.csvLines();
    const qsizetype first = csv.indexOf(QStringLiteral("---------,----------")) + 1;
    const qsizetype last = csv.size() - 1;  // "MARLIX RESULT, ..."
    if (first <= 0 || last < first) return {QStringLiteral("<no measurements in the CSV>")};
    return csv.mid(first, last - first);
}

inline QStringList banner(const QString& testName) {
    return {QString(), QString(46, QLatin1Char('-')),
            QStringLiteral("Beginning of ") + testName + QStringLiteral(" test.")};
}

inline QString passed(const QString& msg) { return QStringLiteral("       ") + msg; }
inline QString failed(const QString& msg) { return QStringLiteral("===>>> ") + msg; }

}  // namespace marlix::testing
