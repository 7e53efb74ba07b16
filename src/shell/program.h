// The desktop program's start: the application context on a thread of its own, the plugins in
// their order, the application, window "main" and the event loop.
#pragma once

#include <string>
#include <vector>

namespace rz::shell {

// The command line as the program reads it: with "--automation" first (tests only: then
// WebKitWebDriver may drive the window), the arguments after the flag are the program's own.
struct StartArgs {
  std::string program;  // argv[0]
  bool automation = false;
  std::vector<std::string> args;  // the arguments after the program (and the flag)
};
StartArgs read_start_args(int argc, char** argv);

// Ends the process with status 0 once the last window has closed, abandoning the tasks still
// running. Returns only when this start ends early: 0 for a second start that handed its
// command line to the running one, 101 for a start that failed (after printing its reason).
int run_program(int argc, char** argv);

}  // namespace rz::shell
