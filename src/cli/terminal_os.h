// The part of opening a terminal and of repairing the user PATH that differs between systems:
// which terminal runs the tool, and where the user's PATH for later terminals is kept.
#pragma once

#include <filesystem>
#include <string>

#include "cli/paths.h"
#include "core/result.h"
#include "platform/secure_fs.h"

namespace rz::cli {

struct TerminalLaunch {
  std::filesystem::path folder;  // the project folder
  std::filesystem::path exe;     // what runs
  std::string script;            // its only argument, or empty for none
  std::string path;              // the PATH the tool gets
};

// Starts a terminal of its own that runs the tool in the folder and stays open.
Status launch_terminal(const System& system, const TerminalLaunch& launch);

// Puts `bin` on the user's PATH for terminals opened later (`home` is the profile folder).
Status add_to_user_path(const System& system, platform::SecureFs& fs, const std::filesystem::path& home,
                        const std::filesystem::path& bin);

}  // namespace rz::cli
