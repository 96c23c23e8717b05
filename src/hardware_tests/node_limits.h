#pragma once

// The analog bus nodes the System test reads, with the readings each may
// show on a healthy instrument.

#include <QString>
#include <array>

namespace marlix {

struct NodeLimit {
    QString Name;
    float Low = 0;
    float High = 0;
};

using NodeLimitTable = std::array<NodeLimit, 24>;

// The table in reply order: the position of a reading in the "DIAG:abus? 1"
// reply is the index of its node.
NodeLimitTable LoadNodeLimits();

}  // namespace marlix
