#pragma once

// Receiver names of the simulated analyzer. Below five ports: reference
// receivers "R1" to "R4" and test receivers "A" to "D"; from five ports:
// "a1" to "aN" and "b1" to "bN". A receiver belongs to the port of its index.

#include <QString>
#include <QStringList>
#include <optional>

namespace marlix::sim {

struct ReceiverId {
    bool reference = false;
    int port = 0;
};

// The receiver a name stands for on an analyzer with `ports` ports.
std::optional<ReceiverId> ParseReceiverName(const QString& name, int ports);
// The name of a port's reference or test receiver.
QString ReceiverName(bool reference, int port, int ports);
// The receiver a measurement parameter names: from five ports up, "R1" is
// taken as port 1's reference receiver "a1", the name the check asks for on
// every model. Profiles still name receivers by their own names.
QString MeasuredReceiverName(const QString& name, int ports);
// Every receiver name of such an analyzer: references first, in port order.
QStringList ReceiverNames(int ports);

}  // namespace marlix::sim
