// The body of `launch`: a desktop application through its lifecycle script, a command-line
// tool in a terminal of its own, opened in the folder the user chose or in the workspace
// prepared with the tool's instruction file. The runtime is not launched.
#pragma once

#include <optional>
#include <string>

#include "app/app_handle.h"
#include "catalog/ids.h"
#include "core/result.h"

namespace rz::cli {

// Looks the application up and launches it on the blocking pool; a job that ended without an
// answer reads as interrupted.
Status launch_app(const app::AppHandle& app, const catalog::AppId& id, const std::optional<std::string>& directory,
                  bool workspace);

}  // namespace rz::cli
