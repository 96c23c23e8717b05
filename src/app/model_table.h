#pragma once

#include <QString>

namespace marlix {

class Session;

// True for the twelve models the check was made for (exact, case-sensitive).
bool IsKnownModel(const QString& model);
// Warns about an unknown model, reads the port count, fills the receiver names.
void GetModelData(Session& s);
// Leaves the analyzer showing every receiver of every port.
void RcvrDisp(Session& s);

}  // namespace marlix
