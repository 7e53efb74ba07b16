// A Windows stand-in that never ends by itself, for the tests of what ends a child: it writes
// its process id (in decimal) to the file RAZOZUZ_SLEEPER_PID_FILE names, when set, and sleeps.
// With RAZOZUZ_SLEEPER_SPAWN set, it instead starts a copy of itself (without that variable)
// through the process port and waits for it, so the copy's id is the one written. Any
// arguments are ignored, so it can stand in for a program that is handed some.
#include <windows.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "platform/path_text.h"
#include "platform/process.h"

int main() {
  std::map<std::string, std::string> env = rz::platform::environment_variables();
  if (env.erase("RAZOZUZ_SLEEPER_SPAWN") > 0) {
    wchar_t self[MAX_PATH];
    DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
    if (length == 0 || length == MAX_PATH) return 2;
    const std::atomic<bool> never{false};
    rz::platform::Captured run =
        rz::platform::run_captured({std::filesystem::path(self), {}, std::move(env), std::nullopt},
                                   {std::chrono::hours(24), 0, std::chrono::milliseconds(0)}, never);
    return run.end == rz::platform::Captured::End::Exited ? 0 : 3;
  }
  if (auto file = env.find("RAZOZUZ_SLEEPER_PID_FILE"); file != env.end()) {
    // Written beside and moved into place, so a reader never sees half a number.
    const std::filesystem::path target = rz::platform::path_from_utf8(file->second);
    const std::filesystem::path partial = rz::platform::path_from_utf8(file->second + ".part");
    {
      std::ofstream out(partial, std::ios::binary | std::ios::trunc);
      out << GetCurrentProcessId();
      if (!out) return 4;
    }
    if (!MoveFileExW(partial.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) return 5;
  }
  Sleep(INFINITE);
  return 0;
}
