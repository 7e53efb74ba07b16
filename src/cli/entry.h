// What is really started for a found command: the program itself, or Node.js with the npm
// package's script entry, after checking that the command and the entry belong to the package
// and stay inside its folder.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "cli/paths.h"
#include "cli/runner.h"
#include "core/json.h"

namespace rz::cli {

struct CommandEntry {
  path exe;
  std::optional<path> script;  // the script that `exe` (Node.js) runs, as its first argument
};

Result<CommandEntry> resolve_entry(const System& system, const SearchPaths& paths, const path& command);

// The process for a command: `exe`, then `script` when there is one; the caller appends its
// own arguments.
Result<Process> entry_command(const System& system, const SearchPaths& paths, const path& command);

// `entry_command` with PATH set to every search folder and the working folder set to home.
Result<Process> command_for(const System& system, const SearchPaths& paths, const path& command);

// The folder that holds the command.
Result<path> install_dir_of(const path& command);

// "bin" of a package document: the string itself, or its member named after the command.
std::optional<std::string> package_bin(const Json& document, std::string_view command_name);

// Whether a relative entry leaves its base folder (a root, a drive or a ".." component).
bool escapes_package_dir(std::string_view entry);

}  // namespace rz::cli
