#pragma once

namespace marlix {

class Session;

// Carries out the operator's next posted action if its control is available
// now. One that is not is held, with everything behind it, until it is
// (commandHeld tells once what it waits for), or, when the window model does
// not hold commands, refused at once (commandRefused). A command for a control
// that another setting disables is always refused: it would wait for ever.
// Handlers that wait (Pause, the hidden toggles) run nested here, inside our
// own frame. At the end of input with nothing held: a question is answered
// No, an OK box acknowledged, and a wait for Continue or for Begin ends the
// program as Exit does.
// Returns true when it took an action from the inbox: the caller re-checks
// what it waits for before calling again.
bool HandleOperatorInput(Session& session);

}  // namespace marlix
