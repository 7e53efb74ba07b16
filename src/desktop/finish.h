// The last stage of an install: verify the downloaded installer, note whether the desktop
// application was missing before, give the file its final place and open it. Where the system
// has no installer for the Node.js runtime, the checked archive is unpacked and switched in
// instead of opened.
#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/app_handle.h"
#include "app/jobs.h"
#include "core/result.h"
#include "desktop/lifecycle.h"
#include "desktop/runtime.h"
#include "download/installer.h"
#include "platform/desktop_apps.h"

namespace rz::desktop {

struct FinishContext {
  platform::DesktopPorts ports;
  std::optional<RuntimePlace> runtime;  // where an unpacked runtime goes (no vendor installers)
  std::string runtime_folder;           // its folder name
};

Result<std::optional<app::LastInstall>> finish_install(const app::AppHandle& app, const FinishContext& context,
                                                       const catalog::AppId& id, download::StagedInstaller staged,
                                                       const std::atomic<bool>& cancel);

Status open_installer(const platform::DesktopPorts& ports, const std::filesystem::path& installer);

}  // namespace rz::desktop
