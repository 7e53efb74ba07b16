// Runs a helper script's interpreter (on Windows, Windows PowerShell) to completion: no shell
// in between, standard input empty, standard output captured, and a time-out after which the
// child and everything it started are killed.
#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace rz::platform {

struct ScriptCommand {
  std::filesystem::path program;
  std::vector<std::string> args;
  std::map<std::string, std::string> env;  // added to the program's own environment
  bool hide_window = false;                // no console window (Windows)
};

struct ScriptRun {
  enum class Ending { Exited, StartFailed, TimedOut };
  Ending ending = Ending::StartFailed;
  int exit_code = -1;  // when Exited; a child killed by a signal counts as -1
  std::string output;  // standard output as bytes (at most 256 KiB kept)
};

class ScriptRunner {
 public:
  virtual ~ScriptRunner() = default;
  virtual ScriptRun run(const ScriptCommand& command, std::chrono::milliseconds timeout) = 0;
};

}  // namespace rz::platform
