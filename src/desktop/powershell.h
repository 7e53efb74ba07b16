// How the helper scripts are started: Windows PowerShell 5 from the system root, without a
// console window, with every variable input in RAZOZUZ_* environment variables so that the
// script text never carries data. Each kind of run has its own time-out: a hung script is
// killed and counts as a failed run, so it never holds the job permit for ever.
#pragma once

#include <chrono>
#include <string_view>

#include "platform/environment.h"
#include "platform/script_runner.h"

namespace rz::desktop {

inline constexpr std::chrono::milliseconds VERIFY_SCRIPT_TIMEOUT{120000};
inline constexpr std::chrono::milliseconds LIFECYCLE_SCRIPT_TIMEOUT{60000};
inline constexpr std::chrono::milliseconds OPEN_SCRIPT_TIMEOUT{60000};

// The command for a script: <SystemRoot or C:\Windows>\System32\WindowsPowerShell\v1.0\powershell.exe
// -NoLogo -NoProfile -NonInteractive -Command <script>, without a console window.
platform::ScriptCommand powershell_command(const platform::Environment& env, std::string_view script);

// Standard output decoded as UTF-8 (invalid bytes replaced by U+FFFD) and trimmed of white
// space at both ends.
std::string script_output_text(std::string_view bytes);

}  // namespace rz::desktop
