#pragma once

namespace marlix {

class Session;

// Switches every port's power limit off with the operator's consent when
// any port is limited below 26 dBm; without consent the program ends at once.
void CheckGlobalPowerLimit(Session& s);

}  // namespace marlix
