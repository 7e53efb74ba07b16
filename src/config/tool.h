// The configurable tools, how an application id selects one, their files and the fixed base
// URL of each tool on the two service sites.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "catalog/ids.h"
#include "core/result.h"

namespace rz::config {

using Tool = catalog::Tool;
using catalog::Site;

inline constexpr std::array<Tool, 3> ALL_TOOLS = {Tool::Claude, Tool::Codex, Tool::WorkBuddy};

// "Claude", "Codex", "WorkBuddy": names the backup file.
std::string_view tool_display_name(Tool tool);

// The tool of the application's record (Claude Code; both Codex applications; WorkBuddy); any
// other id gives UNKNOWN_APP_MESSAGE.
Result<Tool> tool_for_app(const catalog::AppId& app_id);

// The environment variable naming the tool's folder ("CLAUDE_CONFIG_DIR", ...).
std::string_view tool_folder_variable(Tool tool);
// The folder in the user's profile used when the variable is unset or empty (".claude", ...).
std::string_view tool_default_folder(Tool tool);
// The tool's files, in the order every list of contents follows.
std::span<const std::string_view> tool_files(Tool tool);

// The standard site's and the pay-as-you-go site's base URL for the tool; any other site
// (the custom one included) gives UNKNOWN_SITE_MESSAGE.
Result<std::string> service_base_url(Tool tool, Site site);

}  // namespace rz::config
