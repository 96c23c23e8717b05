#pragma once

// The simulated analyzer as an instrument that reads SCPI lines: each
// command of the SCPI table is carried out as its operation (journaled as
// such, with the profile's faults), anything else goes to the SCPI parser.
// A command it does not know or that fails leaves a numbered error in the
// queue, as an instrument does, and a query that fails answers nothing.
// Every program message unit is understood on its own: the parts of the
// table's joined commands may come in separate lines, and every setting can
// be asked for with its header and '?'. No sockets here: the server feeds it
// lines.

#include <QHash>
#include <QList>
#include <QString>
#include <functional>
#include <memory>

#include "instrument/scpi_table.h"
#include "sim/simulated_analyzer.h"

namespace marlix::sim {

class ScpiInstrument {
  public:
    ScpiInstrument(std::shared_ptr<SimulatedAnalyzer::State> state, ScpiTable table);

    // What one line may ask for: points swept (a group of k sweeps of n
    // points is k * n), and bytes of reply. A unit beyond either is refused.
    static constexpr qint64 kMaxPointsPerLine = 1'000'000;
    static constexpr qint64 kMaxReplyPerLine = 2'200'000;

    struct Reply {
        bool any = false;  // a query was answered: a line goes back
        QString text;      // the answers joined by ';'
    };
    // Carries out one line (program message units joined by ';').
    Reply execute(const QString& line);
    // A line beyond the length limit: dropped, with its error queued.
    void tooLong();

  private:
    struct Call;
    struct Line;
    using Handler = std::function<QString(Call&)>;
    QString dispatch(const QString& key, Call& call);

    // Whether unit i is one the instrument knows (carried out if so); the
    // parser takes the rest. The steps in order, each saying whether it took it.
    bool understood(Line& line, qsizetype i);
    bool common(Line& line, qsizetype i);
    bool tableCommand(Line& line, qsizetype i);
    bool holdPart(const QString& unit);
    bool completePart(Line& line, qsizetype i);
    bool settingQuery(Line& line, const QString& unit);
    bool traceRead(Line& line, const QString& unit);
    void parser(Line& line, const QString& unit);
    // Carries out the operation `key` with `values` after the instrument's
    // checks: suffixes in range, the line's work, the measurement limit.
    void run(Line& line, const QString& key, const QMap<QString, QString>& values, qsizetype i);
    // False, with -114 queued, when a numbered header is beyond what the
    // instrument has.
    bool suffixesInRange(const ScpiPattern& pattern, const QMap<QString, QString>& values);

    std::shared_ptr<SimulatedAnalyzer::State> s_;
    ScpiTable table_;
    QHash<QString, Handler> handlers_;

    struct Part {  // a unit of a joined command before its last
        QString key;
        qsizetype index;
        ScpiPattern pattern;
    };
    QList<Part> parts_;
    struct Joined {  // a joined command and its last unit alone
        QString key;
        ScpiPattern last;
    };
    QList<Joined> joined_;
    struct SettingQuery {
        QString key;
        qsizetype unit;  // the unit of the key's pattern that sets it
        ScpiPattern query;
    };
    QList<SettingQuery> settingQueries_;
};

}  // namespace marlix::sim
