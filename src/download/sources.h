// Which installer each application gets on which machine, and the allow-list that every
// installer address, and every redirect on the way to it, must pass.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "catalog/ids.h"
#include "core/result.h"
#include "core/url.h"

namespace rz::download {

// The operating-system text of this build: "windows" in the Windows program, "linux" here.
// ("macos" rows exist in the naming rules for completeness.)
std::string_view host_os();

// "aarch64" or "x86_64", asked of the system once and kept.
std::string_view native_arch();

// `native_arch` for an application whose record takes the native build (Codex App); "x86_64"
// for every other id (the x64 installers also run on Arm64 Windows).
std::string app_arch(const catalog::AppId& id);

struct InstallerName {
  std::string stem;
  std::string ext;  // with its dot
  bool operator==(const InstallerName&) const = default;
};

// The installer's file name parts for an application, OS and architecture, by the install
// route of its record; an application without one has no installer.
Result<InstallerName> installer_file_name(const catalog::AppId& id, std::string_view os, std::string_view arch);

// "win32-x64-user", "darwin-arm64" or "darwin-x64": the platform folder of WorkBuddy downloads.
std::string workbuddy_platform(std::string_view os, std::string_view arch);

// The file version of a WorkBuddy download path
// ("/workbuddy/saas/<P>/WorkBuddy-<P>-<version><ext>"), or none.
std::optional<std::string> workbuddy_installer_version(std::string_view path, std::string_view os,
                                                       std::string_view arch);

// The fixed Codex App package address for the OS and architecture.
Result<std::string> codex_app_url(std::string_view os, std::string_view arch);

// Whether a parsed address is an allowed installer source for the application.
bool is_official_source(const catalog::AppId& id, const url::Url& address, std::string_view os, std::string_view arch);

// The redirect rule of the download client: a redirect is followed when fewer than six
// addresses have been visited in this request (the first included) and the next address is an
// allowed source. `visited` counts the addresses so far.
bool redirect_policy(const catalog::AppId& id, std::string_view arch, const url::Url& next, int visited);

}  // namespace rz::download
