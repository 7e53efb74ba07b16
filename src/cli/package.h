// The command and npm package of a command-line application, and npm's install arguments.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/ids.h"
#include "cli/messages.h"
#include "core/result.h"
#include "core/semver.h"

namespace rz::cli {

struct CliPackage {
  std::string bin;
  std::string package;
};

// "https://" + host + "/".
std::string registry_address(bool mirror);

// Claude Code and Codex CLI are built in (the command and package of their record); other ids
// come from the catalog's CLI registry.
Result<CliPackage> cli_package(const catalog::AppId& id);

// The npm package of the first CLI registry entry whose command is `bin` (the built-in two and
// npm itself are named by their callers).
std::optional<std::string> package_for_bin(std::string_view bin);

// The npm arguments that install exactly `version` of the application's package globally;
// the caller appends "--prefix" and the staging folder.
Result<std::vector<std::string>> npm_install_args(const catalog::AppId& id, std::string_view version, bool mirror,
                                                  const std::optional<Semver>& npm_version);

}  // namespace rz::cli
