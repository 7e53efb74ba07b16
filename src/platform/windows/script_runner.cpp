#include "platform/windows/script_runner.h"

#include "core/text.h"
#include "platform/process.h"

namespace rz::platform {
namespace {

constexpr std::size_t OUTPUT_KEPT = 262144;
// How long a descendant still holding the output pipe is waited for once the script ended.
constexpr std::chrono::milliseconds OUTPUT_GRACE{500};

}  // namespace

ScriptRun WindowsScriptRunner::run(const ScriptCommand& command, std::chrono::milliseconds timeout) {
  ChildSpec spec;
  spec.program = command.program;
  spec.args = command.args;
  spec.env = environment_variables();
  // Windows names variables without regard to case: an added variable replaces the program's
  // own of the same name in any spelling.
  for (const auto& [name, value] : command.env) {
    for (auto it = spec.env.begin(); it != spec.env.end();)
      it = equal_ignoring_ascii_case(it->first, name) ? spec.env.erase(it) : std::next(it);
    spec.env[name] = value;
  }
  // Every child of the process port starts without a console window, whatever `hide_window` says.
  const std::atomic<bool> never{false};
  Captured captured = run_captured(spec, CaptureLimits{timeout, OUTPUT_KEPT, OUTPUT_GRACE, true}, never);
  ScriptRun result;
  switch (captured.end) {
    case Captured::End::Exited:
      result.ending = ScriptRun::Ending::Exited;
      result.exit_code = captured.exit_code;
      result.output = std::move(captured.output);
      break;
    case Captured::End::TimedOut: result.ending = ScriptRun::Ending::TimedOut; break;
    case Captured::End::NotStarted:
    case Captured::End::NoReader:
    case Captured::End::Cancelled:
    case Captured::End::Lost: result.ending = ScriptRun::Ending::StartFailed; break;
  }
  return result;
}

}  // namespace rz::platform
