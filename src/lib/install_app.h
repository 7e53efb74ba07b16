// The body of `install`: takes the job permit, clears what the previous job left, looks the
// application up and installs it by its kind.
#pragma once

#include <optional>
#include <string>

#include "app/app_handle.h"
#include "core/result.h"

namespace rz::lib {

Status install_app(const app::AppHandle& app, const std::string& id, bool mirror,
                   const std::optional<std::string>& version);

}  // namespace rz::lib
