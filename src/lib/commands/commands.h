// The bodies of the commands, with their arguments already read and typed. The command table
// (dispatch.cpp) is the only place that knows the names and argument keys; each body lives in
// the file of its group below this folder, reads nothing but its arguments and calls one
// subsystem function, but for the few that join several (docs/ARCHITECTURE.md names them).
#pragma once

#include <optional>
#include <string>

#include "app/app_handle.h"
#include "catalog/ids.h"
#include "lib/request.h"

namespace rz::lib::cmd {

using app::AppHandle;
using catalog::AppId;
using OptText = std::optional<std::string>;

// detect.cpp
Reply detect(const AppHandle& app, const AppId& id);

// window.cpp: the window and desktop-application commands
Reply install_guide(const AppHandle& app, const std::string& window, bool active);
Reply desktop_running(const AppHandle& app, const AppId& id);
Reply quit_after_install(const AppHandle& app, const AppId& id);
Reply restart_desktop(const AppHandle& app, const AppId& id);
Reply launch(const AppHandle& app, const AppId& id, const OptText& directory, bool workspace);

// install.cpp
Reply install(const AppHandle& app, const AppId& id, bool mirror, const OptText& version);
Reply cancel_install(const AppHandle& app);
Reply fix_path(const AppHandle& app);

// configuration.cpp
Reply configure(const AppHandle& app, const AppId& id, std::optional<catalog::Site> site, const OptText& key,
                const OptText& base_url, const OptText& model, bool confirmed);
Reply restore(const AppHandle& app, const AppId& id);

// account.cpp
Reply razozuz_gpt_models(const AppHandle& app);
Reply check_models(const AppHandle& app, const std::string& key, const OptText& base_url);
Reply session(const AppHandle& app);
Reply logout(const AppHandle& app);
Reply login(const AppHandle& app, const std::string& phone, const std::string& password);

// updater.cpp
Reply update_self(const AppHandle& app, const std::string& version);
Reply check_update(const AppHandle& app);

// workspace.cpp
Reply open_workspace(const AppHandle& app);
Reply set_workspace_enabled(const AppHandle& app, bool enabled);
Reply workspace_info(const AppHandle& app);

// catalog.cpp
Reply latest(const AppHandle& app, const AppId& id, bool mirror);
Reply catalog(const AppHandle& app, bool refresh);

// presets.cpp
Reply startup_presets(const AppHandle& app);

// analytics.cpp
Reply sync_analytics(const AppHandle& app, const std::string& window, const std::string& state);

// website.cpp
Reply website(const AppHandle& app, const AppId& id);

}  // namespace rz::lib::cmd
