// Installer names, the allow-list and the redirect rule.
#include <gtest/gtest.h>

#include "core/url.h"
#include "download/hosts.h"
#include "download/messages.h"
#include "download/sources.h"

namespace rz::download {
namespace {

TEST(InstallerFileName, EveryRowOfTheTable) {
  struct Case {
    std::string id, os, arch;
    std::optional<InstallerName> name;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"codex-app", "windows", "x86_64", InstallerName{"ChatGPT-x64", ".msix"}, ""},
      {"codex-app", "windows", "aarch64", InstallerName{"ChatGPT-arm64", ".msix"}, ""},
      {"codex-app", "macos", "aarch64", InstallerName{"ChatGPT", ".dmg"}, ""},
      {"codex-app", "macos", "x86_64", std::nullopt, CODEX_APP_APPLE_ONLY},
      {"workbuddy", "windows", "x86_64", InstallerName{"WorkBuddy", ".exe"}, ""},
      {"workbuddy", "windows", "aarch64", InstallerName{"WorkBuddy", ".exe"}, ""},
      {"workbuddy", "macos", "aarch64", InstallerName{"WorkBuddy", ".dmg"}, ""},
      {"node", "windows", "x86_64", InstallerName{"Node", ".msi"}, ""},
      {"node", "windows", "aarch64", InstallerName{"Node", ".msi"}, ""},
      {"node", "macos", "x86_64", InstallerName{"Node", ".pkg"}, ""},
      {"node", "linux", "x86_64", InstallerName{"Node", ".tar.xz"}, ""},
      {"codex-app", "linux", "x86_64", std::nullopt, NO_INSTALLER_FOR_PLATFORM},
      {"workbuddy", "linux", "x86_64", std::nullopt, NO_INSTALLER_FOR_PLATFORM},
      {"node", "Windows", "x86_64", std::nullopt, NO_INSTALLER_FOR_PLATFORM},
      {"node", "windows", "arm64", std::nullopt, NO_INSTALLER_FOR_PLATFORM},
      {"claude", "windows", "x86_64", std::nullopt, NO_INSTALLER_FOR_PLATFORM},
      {"Node", "windows", "x86_64", std::nullopt, NO_INSTALLER_FOR_PLATFORM},
  };
  for (const auto& c : cases) {
    auto got = installer_file_name(catalog::AppId(c.id), c.os, c.arch);
    if (c.name) {
      ASSERT_TRUE(got) << c.id << " " << c.os << " " << c.arch;
      EXPECT_EQ(*got, *c.name);
    } else {
      ASSERT_FALSE(got) << c.id << " " << c.os << " " << c.arch;
      EXPECT_EQ(got.error(), c.message);
    }
  }
}

TEST(AppArch, OnlyCodexAppFollowsTheMachine) {
  EXPECT_EQ(app_arch(catalog::AppId("codex-app")), native_arch());
  EXPECT_EQ(app_arch(catalog::AppId("workbuddy")), "x86_64");
  EXPECT_EQ(app_arch(catalog::AppId("node")), "x86_64");
  EXPECT_TRUE(native_arch() == "x86_64" || native_arch() == "aarch64");
}

TEST(CodexAppUrl, FixedPackageAddress) {
  EXPECT_EQ(*codex_app_url("windows", "x86_64"),
            "https://" + std::string(CODEX_APP_DOWNLOAD_HOST) + "/codex-app-prod/ChatGPT-x64.msix");
  EXPECT_EQ(codex_app_url("macos", "x86_64").error(), CODEX_APP_APPLE_ONLY);
}

TEST(WorkbuddyInstallerVersion, PathShape) {
  struct Case {
    std::string path, os, arch;
    std::optional<std::string> version;
  };
  const std::vector<Case> cases = {
      {"/workbuddy/saas/win32-x64-user/WorkBuddy-win32-x64-user-4.2.1.exe", "windows", "x86_64", "4.2.1"},
      {"/workbuddy/saas/win32-x64-user/WorkBuddy-win32-x64-user-4.2.1-1203.exe", "windows", "x86_64", "4.2.1-1203"},
      {"/workbuddy/saas/win32-x64-user/WorkBuddy-win32-x64-user-.exe", "windows", "x86_64", std::nullopt},
      {"/workbuddy/saas/win32-x64-user/WorkBuddy-win32-x64-user-4.2_1.exe", "windows", "x86_64", std::nullopt},
      {"/workbuddy/saas/win32-x64-user/WorkBuddy-win32-x64-user-4.2.1.msi", "windows", "x86_64", std::nullopt},
      {"/WorkBuddy/saas/win32-x64-user/WorkBuddy-win32-x64-user-4.2.1.exe", "windows", "x86_64", std::nullopt},
      {"/workbuddy/saas/darwin-x64/WorkBuddy-darwin-x64-4.2.1.exe", "windows", "x86_64", std::nullopt},
      {"/workbuddy/saas/darwin-arm64/WorkBuddy-darwin-arm64-4.2.1.dmg", "macos", "aarch64", "4.2.1"},
      {"/workbuddy/saas/darwin-x64/WorkBuddy-darwin-x64-4.2.1.dmg", "macos", "x86_64", "4.2.1"},
      {"/workbuddy/saas/win32-x64-user/WorkBuddy-win32-x64-user-4.2.1.exe", "linux", "x86_64", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(workbuddy_installer_version(c.path, c.os, c.arch), c.version) << c.path;
}

bool official(std::string_view id, std::string_view address, std::string_view os = "windows",
              std::string_view arch = "x86_64") {
  auto parsed = url::parse(address);
  EXPECT_TRUE(parsed) << address;
  return parsed && is_official_source(catalog::AppId(id), *parsed, os, arch);
}

TEST(IsOfficialSource, TheAllowList) {
  const std::string wb = "/workbuddy/saas/win32-x64-user/WorkBuddy-win32-x64-user-4.2.1.exe";
  const std::string dl = "https://" + std::string(WORKBUDDY_DOWNLOAD_HOST);
  const std::string st = "https://" + std::string(WORKBUDDY_STORAGE_HOST);
  const std::string codex = *codex_app_url("windows", "x86_64");
  struct Case {
    std::string id, address;
    bool allowed;
  };
  const std::vector<Case> cases = {
      {"node", "https://nodejs.org/dist/v22.12.0/node-v22.12.0-x64.msi", true},
      {"node", "https://nodejs.org/dist/index.json?x=1", true},
      {"node", "https://NODEJS.org:443/dist/index.json", true},
      {"node", "https://npmmirror.com/mirrors/node/index.json", true},
      {"node", "https://cdn.npmmirror.com/binaries/node/v22.12.0/node-v22.12.0-x64.msi", true},
      {"node", "https://nodejs.org/dist", false},
      {"node", "https://nodejs.org/download/index.json", false},
      {"node", "http://nodejs.org/dist/index.json", false},
      {"node", "https://nodejs.org:8443/dist/index.json", false},
      {"node", "https://user@nodejs.org/dist/index.json", false},
      {"node", "https://:pw@nodejs.org/dist/index.json", false},
      {"node", "https://nodejs.org/dist/index.json#", false},
      {"node", "https://nodejs.org/dist/index.json#top", false},
      {"node", "https://nodejs.org/dist/a b.json", false},
      {"node", "https://nodejs.org/dist/%41.json", false},
      {"node", "https://npmmirror.com/dist/index.json", false},
      {"node", "https://cdn.npmmirror.com/mirrors/node/index.json", false},
      {"node", "https://nodejs.org.evil.example/dist/index.json", false},
      {"workbuddy", dl + wb, true},
      {"workbuddy", st + wb + "?sign=abc", true},
      {"workbuddy", "https://example.com" + wb, false},
      {"workbuddy", dl + "/workbuddy/saas/win32-x64-user/WorkBuddy-win32-x64-user-4.2.1.msi", false},
      {"codex-app", codex, true},
      {"codex-app", codex + "?v=1", false},
      {"codex-app", codex + "#", false},
      {"claude", "https://nodejs.org/dist/index.json", false},
  };
  for (const auto& c : cases) EXPECT_EQ(official(c.id, c.address), c.allowed) << c.id << " " << c.address;
  // The arm64 package is the arm64 machine's, never the x64 one's.
  EXPECT_TRUE(official("codex-app", *codex_app_url("windows", "aarch64"), "windows", "aarch64"));
  EXPECT_FALSE(official("codex-app", *codex_app_url("windows", "aarch64"), "windows", "x86_64"));
  EXPECT_TRUE(official("node", "https://nodejs.org/dist/index.json", "linux"));
}

TEST(RedirectPolicy, FiveHopsThroughAllowedAddresses) {
  auto next = url::parse("https://nodejs.org/dist/index.json");
  auto foreign = url::parse("https://example.com/dist/index.json");
  for (int visited = 1; visited <= 5; ++visited)
    EXPECT_TRUE(redirect_policy(catalog::AppId("node"), "x86_64", *next, visited));
  EXPECT_FALSE(redirect_policy(catalog::AppId("node"), "x86_64", *next, 6));
  EXPECT_FALSE(redirect_policy(catalog::AppId("node"), "x86_64", *foreign, 1));
}

}  // namespace
}  // namespace rz::download
