#pragma once

namespace marlix {

class Session;

// Carries out the operator's posted actions in order, as far as their
// controls are available now; the first one that is not available is held,
// with everything behind it, until it is. Handlers that wait (Pause, the
// hidden toggles) run nested here, inside our own frame. At the end of input
// with nothing held: a question is answered No, an OK box acknowledged, and a
// wait for Continue or for Begin ends the program as Exit does.
void HandleOperatorInput(Session& session);

}  // namespace marlix
