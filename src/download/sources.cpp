#include "download/sources.h"

#include "download/hosts.h"
#include "download/messages.h"

namespace rz::download {
namespace {

constexpr int MAX_VISITED = 5;

bool is_file_version_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
}

bool known_arch(std::string_view arch) { return arch == "x86_64" || arch == "aarch64"; }

}  // namespace

std::string app_arch(const catalog::AppId& id) { return std::string(id.build_arch(native_arch())); }

Result<InstallerName> installer_file_name(const catalog::AppId& id, std::string_view os, std::string_view arch) {
  switch (id.route()) {
    case catalog::InstallRoute::FixedPackage:
      if (os == "windows" && arch == "x86_64") return InstallerName{"ChatGPT-x64", ".msix"};
      if (os == "windows" && arch == "aarch64") return InstallerName{"ChatGPT-arm64", ".msix"};
      if (os == "macos" && arch == "aarch64") return InstallerName{"ChatGPT", ".dmg"};
      if (os == "macos" && arch == "x86_64") return fail(CODEX_APP_APPLE_ONLY);
      break;
    case catalog::InstallRoute::VendorUpdate:
      if (!known_arch(arch)) break;
      if (os == "windows") return InstallerName{"WorkBuddy", ".exe"};
      if (os == "macos") return InstallerName{"WorkBuddy", ".dmg"};
      break;
    case catalog::InstallRoute::NodeLts:
      if (!known_arch(arch)) break;
      if (os == "windows") return InstallerName{"Node", ".msi"};
      if (os == "macos") return InstallerName{"Node", ".pkg"};
      // The official Linux tarball (always the x64 one, as on Windows).
      if (os == "linux") return InstallerName{"Node", ".tar.xz"};
      break;
    case catalog::InstallRoute::Npm: break;
  }
  return fail(NO_INSTALLER_FOR_PLATFORM);
}

std::string workbuddy_platform(std::string_view os, std::string_view arch) {
  if (os == "macos") return arch == "aarch64" ? "darwin-arm64" : "darwin-x64";
  return "win32-x64-user";
}

std::optional<std::string> workbuddy_installer_version(std::string_view path, std::string_view os,
                                                       std::string_view arch) {
  auto name = installer_file_name(catalog::Builtin::WorkBuddy, os, arch);
  if (!name) return std::nullopt;
  const std::string platform = workbuddy_platform(os, arch);
  const std::string prefix = "/workbuddy/saas/" + platform + "/WorkBuddy-" + platform + "-";
  if (path.size() <= prefix.size() + name->ext.size()) return std::nullopt;
  if (!path.starts_with(prefix) || !path.ends_with(name->ext)) return std::nullopt;
  std::string_view version = path.substr(prefix.size(), path.size() - prefix.size() - name->ext.size());
  for (char c : version)
    if (!is_file_version_char(c)) return std::nullopt;
  return std::string(version);
}

Result<std::string> codex_app_url(std::string_view os, std::string_view arch) {
  InstallerName name = RZ_TRY(installer_file_name(catalog::Builtin::CodexApp, os, arch));
  return "https://" + std::string(CODEX_APP_DOWNLOAD_HOST) + "/codex-app-prod/" + name.stem + name.ext;
}

bool is_official_source(const catalog::AppId& id, const url::Url& address, std::string_view os, std::string_view arch) {
  if (!installer_file_name(id, os, arch)) return false;
  if (address.scheme != "https") return false;
  if (address.port) return false;
  if (!address.username.empty() || !address.password.empty()) return false;
  if (address.fragment) return false;
  if (address.path.find('%') != std::string::npos) return false;
  const std::string host = address.host.value_or("");
  switch (id.route()) {
    case catalog::InstallRoute::FixedPackage: {
      auto expected = codex_app_url(os, arch);
      return expected && address.href() == *expected;
    }
    case catalog::InstallRoute::VendorUpdate:
      if (host != WORKBUDDY_DOWNLOAD_HOST && host != WORKBUDDY_STORAGE_HOST) return false;
      return workbuddy_installer_version(address.path, os, arch).has_value();
    case catalog::InstallRoute::NodeLts: {
      auto under = [&](std::string_view allowed_host, std::string_view prefix) {
        return host == allowed_host && address.path.starts_with(prefix);
      };
      return under(NODE_DIST_HOST, "/dist/") || under(NODE_MIRROR_HOST, "/mirrors/node/") ||
             under(NODE_MIRROR_DOWNLOAD_HOST, "/binaries/node/");
    }
    case catalog::InstallRoute::Npm: break;
  }
  return false;
}

bool redirect_policy(const catalog::AppId& id, std::string_view arch, const url::Url& next, int visited) {
  return visited <= MAX_VISITED && is_official_source(id, next, host_os(), arch);
}

}  // namespace rz::download
