// Script runs as child processes: posix_spawn in a process group of its own, killed as a group
// on the time-out.
#pragma once

#include "platform/script_runner.h"

namespace rz::platform {

class PosixScriptRunner final : public ScriptRunner {
 public:
  ScriptRun run(const ScriptCommand& command, std::chrono::milliseconds timeout) override;
};

}  // namespace rz::platform
