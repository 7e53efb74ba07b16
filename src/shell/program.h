// The desktop program's start: the application context on a thread of its own, the plugins in
// their order, the application, window "main" and the event loop.
#pragma once

namespace rz::shell {

// Returns the process's exit status once the last window has closed; a start that fails
// prints its reason and answers 101.
int run_program(int argc, char** argv);

}  // namespace rz::shell
