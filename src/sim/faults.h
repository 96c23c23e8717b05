#pragma once

// Which calls of the simulated analyzer fail: every operation is counted
// across the program run, and a profile fault names the operation and the
// call number at which it starts failing.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringView>
#include <optional>

#include "sim/profile.h"

namespace marlix::sim {

// Whether `operation` ("Object.Operation") is one the simulated analyzer
// counts, so that a profile cannot name one that never happens.
bool IsOperation(QStringView operation);

class FaultBook {
  public:
    explicit FaultBook(QList<FaultProfile> faults) : faults_(std::move(faults)) {}

    // Counts one call of `operation`; the description when it must fail.
    std::optional<QString> call(const QString& operation);
    int calls(const QString& operation) const { return counts_.value(operation); }

  private:
    QList<FaultProfile> faults_;
    QHash<QString, int> counts_;
};

}  // namespace marlix::sim
