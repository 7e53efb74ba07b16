// Whether a desktop application is on this computer: a quick probe over the system's package,
// file, registry and process answers, and the decision, before an install, whether it was
// missing (only a proven absence counts).
#pragma once

#include <string_view>

#include "catalog/ids.h"
#include "platform/desktop_apps.h"

namespace rz::desktop {

enum class AppPresence { Present, Absent, Unknown };

AppPresence probe_desktop_app(const platform::DesktopPorts& ports, const catalog::AppId& id);

// The part of a DisplayName before " (", trimmed, equals "WorkBuddy" ignoring ASCII case.
bool is_workbuddy_display_name(std::string_view name);

// True only when the probe proved absence, or when it could not tell and the lifecycle
// script found no installation and nothing running.
bool was_absent_before_install(const platform::DesktopPorts& ports, const catalog::AppId& id);

}  // namespace rz::desktop
