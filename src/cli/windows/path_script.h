// Windows: the fixed PowerShell script that puts a folder on the user PATH, run with a
// time-out so that a hung script never holds the job permit.
#pragma once

#include <chrono>
#include <filesystem>

#include "cli/paths.h"
#include "core/result.h"

namespace rz::cli {

// How long the PATH script may run; then it and everything it started are ended.
inline constexpr std::chrono::milliseconds PATH_SCRIPT_TIMEOUT{60000};

// Runs the PATH script for `bin` (add_to_user_path with PATH_SCRIPT_TIMEOUT); a script that
// cannot start, fails or runs past the time-out is a failed repair.
Status run_path_script(const System& system, const std::filesystem::path& bin, std::chrono::milliseconds timeout);

}  // namespace rz::cli
