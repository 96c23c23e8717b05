#pragma once

// The simulated analyzer as an instrument that reads SCPI lines: each
// command of the SCPI table is carried out as its operation (journaled as
// such, with the profile's faults), anything else goes to the SCPI parser.
// A command it does not know or that fails leaves a numbered error in the
// queue, as an instrument does. No sockets here: the server feeds it lines.

#include <QHash>
#include <QString>
#include <functional>
#include <memory>

#include "instrument/scpi_table.h"
#include "sim/simulated_analyzer.h"

namespace marlix::sim {

class ScpiInstrument {
  public:
    ScpiInstrument(std::shared_ptr<SimulatedAnalyzer::State> state, ScpiTable table);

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
    using Handler = std::function<QString(Call&)>;
    QString dispatch(const QString& key, Call& call);

    std::shared_ptr<SimulatedAnalyzer::State> s_;
    ScpiTable table_;
    QHash<QString, Handler> handlers_;
};

}  // namespace marlix::sim
