// The body of `install`: takes the job permit, clears what the previous job left, looks the
// application up and installs it by its kind: a command-line tool through npm here, the
// Node.js runtime and the desktop applications through the desktop branch.
#pragma once

#include <atomic>
#include <optional>
#include <string>

#include "app/app_handle.h"
#include "catalog/ids.h"
#include "cli/probe.h"
#include "core/result.h"

namespace rz::cli {

// What `detect` answers for Node.js. Where the program installs the runtime itself (no system
// installer), a node, npm or npx of the user's own in the command folder forbids the install
// (the warning names it), and a runtime of the program's own among several installs may still
// be updated: it is no version manager of the user's. `cancel`, when given, ends its version
// probes at once, as for detect_cli.
Result<CliStatus> detect_node(const app::AppHandle& app, const std::atomic<bool>* cancel = nullptr);

Status install_app(const app::AppHandle& app, const catalog::AppId& id, bool mirror,
                   const std::optional<std::string>& version);

}  // namespace rz::cli
