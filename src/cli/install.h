// The command-line branch of an install: npm into a staging folder beside the tool, the
// staged version checked, then swapped into place.
#pragma once

#include <atomic>
#include <string_view>

#include "app/app_handle.h"
#include "catalog/ids.h"
#include "cli/messages.h"
#include "cli/paths.h"
#include "cli/staging.h"

namespace rz::cli {

System system_of(const app::AppHandle& app);

Status install_cli(const app::AppHandle& app, const catalog::AppId& id, std::string_view target_version, bool mirror,
                   const std::atomic<bool>& cancel, SwapFiles& files = real_swap_files());

// The staged command answers the version asked for; a cancel during its probe ends the job.
Status verify_staged_version(const System& system, const Staging& staging, const SearchPaths& paths,
                             const catalog::AppId& id, std::string_view target_version,
                             const std::atomic<bool>& cancel);

}  // namespace rz::cli
