// Windows: the tool runs in a Windows PowerShell console of its own, and the user PATH for
// later terminals is the registry's, changed by a fixed PowerShell script.
#include <atomic>
#include <chrono>
#include <map>

#include "cli/messages.h"
#include "cli/terminal.h"
#include "cli/terminal_os.h"
#include "cli/windows/path_script.h"
#include "platform/path_text.h"
#include "platform/process.h"

namespace rz::cli {
namespace {

std::filesystem::path powershell(const System& system) {
  std::string root = system.env.get("SystemRoot").value_or("");
  if (root.empty()) root = "C:\\Windows";
  return platform::path_from_utf8(root + "\\System32\\WindowsPowerShell\\v1.0\\powershell.exe");
}

}  // namespace

Status launch_terminal(const System& system, const TerminalLaunch& launch) {
  std::map<std::string, std::string> vars = platform::environment_variables();
  vars["PATH"] = launch.path;
  vars["RAZOZUZ_DIR"] = platform::utf8_from_path(launch.folder);
  vars["RAZOZUZ_EXE"] = platform::utf8_from_path(launch.exe);
  vars["RAZOZUZ_SCRIPT"] = launch.script;
  // A console of its own, never waited for.
  if (!platform::spawn_detached({powershell(system),
                                 {"-NoProfile", "-NoExit", "-Command", POWERSHELL_TERMINAL_SCRIPT},
                                 std::move(vars),
                                 std::nullopt})) {
    return fail(POWERSHELL_OPEN_FAILED_MESSAGE);
  }
  return ok();
}

Status run_path_script(const System& system, const std::filesystem::path& bin, std::chrono::milliseconds timeout) {
  std::map<std::string, std::string> vars = platform::environment_variables();
  vars["RAZOZUZ_BIN"] = platform::utf8_from_path(bin);
  // No window and no output kept; at the time-out the job ends the script and all it started.
  const std::atomic<bool> never{false};
  platform::Captured run =
      platform::run_captured({powershell(system),
                              {"-NoProfile", "-NonInteractive", "-Command", POWERSHELL_PATH_SCRIPT},
                              std::move(vars),
                              std::nullopt},
                             {timeout, 0, std::chrono::milliseconds(0)}, never);
  if (run.end != platform::Captured::End::Exited || run.exit_code != 0) return fail(WINDOWS_PATH_FAILED_MESSAGE);
  return ok();
}

Status add_to_user_path(const System& system, platform::SecureFs&, const std::filesystem::path&,
                        const std::filesystem::path& bin) {
  return run_path_script(system, bin, PATH_SCRIPT_TIMEOUT);
}

}  // namespace rz::cli
