// Script runs as child processes through the process port: no window, standard input empty,
// the program's environment with the command's variables added, and the whole tree ended
// through its job object on the time-out.
#pragma once

#include "platform/script_runner.h"

namespace rz::platform {

class WindowsScriptRunner final : public ScriptRunner {
 public:
  ScriptRun run(const ScriptCommand& command, std::chrono::milliseconds timeout) override;
};

}  // namespace rz::platform
