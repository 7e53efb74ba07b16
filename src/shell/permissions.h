// Which shell and plugin commands ("plugin:NAME|COMMAND") a page may call. The program grants
// one set, to window "main" and the app's own pages only; everything else is refused.
#pragma once

#include <span>
#include <string_view>

namespace rz::shell {

// The granted command keys, sorted by their bytes.
std::span<const std::string_view> granted_plugin_commands();

enum class PluginAccess { Allowed, Refused };

// The check on one plugin call: the key must be granted, the calling window "main" and the
// calling page of the app's own origin.
PluginAccess plugin_access(std::string_view key, std::string_view window, bool app_origin);

}  // namespace rz::shell
