// What is installed: where a command-line application (or Node.js) was found, how it got
// there, which version it reports and whether the program may replace it.
#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <string_view>

#include "catalog/ids.h"
#include "cli/paths.h"
#include "core/json.h"
#include "core/semver.h"

namespace rz::cli {

struct CliStatus {
  std::optional<std::string> version;
  std::string source = "none";  // "none", "npm", "brew", "manager", "native"
  std::optional<std::string> warning;
  std::optional<std::string> npm_version;
  bool can_install = true;
  std::optional<std::string> path;
  bool needs_path = false;
};

// Members in the byte order of their keys, absent values as null.
Json to_json(const CliStatus& status);

// Set once the user's PATH has been repaired during this run; never cleared.
std::atomic<bool>& path_fixed();

// `cancel`, when given, ends a version probe at once (an install's flag: a probe that hangs
// must not hold a cancelled job for its whole time-out); the probe then has no version.
Result<CliStatus> detect_cli(const System& system, const catalog::AppId& id, const std::atomic<bool>* cancel = nullptr);
Result<CliStatus> probe_cli(const System& system, const catalog::AppId& id, const SearchPaths& paths,
                            const std::atomic<bool>* cancel = nullptr);

std::optional<Semver> probe_version(const System& system, const SearchPaths& paths, const path& command,
                                    const std::atomic<bool>* cancel = nullptr);

// The first of the first three white-space separated pieces that, without its leading "v"s,
// is a semantic version.
std::optional<Semver> parse_tool_version(std::string_view text);

std::string install_source(const System& system, const path& command, const catalog::AppId& id);

// The command npm installed for the application in `dir`, if any.
std::optional<path> find_npm_command(const System& system, const path& dir, std::string_view bin,
                                     const catalog::AppId& id);

bool needs_user_path(const System& system, const path& command, const path& home);
bool in_fixed_npm_dir(const System& system, const path& command, const path& home);

}  // namespace rz::cli
