// The runtime and desktop install branch: where the installer comes from (the Node.js index
// with one switch to the alternate base, the catalog asset, the WorkBuddy update answer, the
// fixed Codex App address), the download, and the finishing stage on the blocking pool.
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/app_handle.h"
#include "app/jobs.h"
#include "catalog/records.h"
#include "core/result.h"
#include "desktop/finish.h"
#include "download/client.h"
#include "download/installer.h"

namespace rz::desktop {

inline constexpr std::chrono::milliseconds WORKBUDDY_UPDATE_TIMEOUT{12000};
inline constexpr std::size_t WORKBUDDY_UPDATE_LIMIT = 65536;

// "https://<vendor web host>/v2/update".
std::string workbuddy_update_url();

// The vendor's latest release for the OS and architecture: HTTPS only, no redirects, 12 s,
// status 200 and at most 65,536 bytes.
Result<download::InstallerSource> fetch_workbuddy_release(std::string_view os, std::string_view arch,
                                                          const std::atomic<bool>* cancel = nullptr);

struct BranchContext {
  platform::DesktopPorts ports;
  std::optional<RuntimePlace> runtime;
};

// The installer by the route of the application's record: the Node.js index, else the catalog's
// asset when there is one, else the vendor's update answer or its fixed package address.
Result<download::StagedInstaller> fetch_installer(const app::AppHandle& app, const std::optional<catalog::Asset>& asset,
                                                  const catalog::AppId& id, bool mirror,
                                                  const download::DownloadClient& client,
                                                  const std::shared_ptr<std::atomic<bool>>& cancel,
                                                  std::string* source_url = nullptr);

Result<std::optional<app::LastInstall>> install_desktop(const app::AppHandle& app, const BranchContext& context,
                                                        const catalog::App& record, bool mirror,
                                                        const std::shared_ptr<std::atomic<bool>>& cancel);

}  // namespace rz::desktop
