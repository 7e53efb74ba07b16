#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "shell/permissions.h"

namespace rz::shell {
namespace {

TEST(PluginPermissions, TheGrantResolvesToNinetyNineKeysInTheirPlugins) {
  auto keys = granted_plugin_commands();
  EXPECT_EQ(keys.size(), 99u);
  std::set<std::string_view> unique(keys.begin(), keys.end());
  EXPECT_EQ(unique.size(), keys.size());
  std::map<std::string, int> per_plugin;
  for (auto key : keys) {
    ASSERT_TRUE(key.starts_with("plugin:")) << key;
    auto bar = key.find('|');
    ASSERT_NE(bar, std::string_view::npos) << key;
    per_plugin[std::string(key.substr(7, bar - 7))]++;
  }
  std::map<std::string, int> expected{{"app", 8},  {"dialog", 1},    {"event", 4}, {"image", 5},   {"menu", 22},
                                      {"path", 9}, {"resources", 1}, {"tray", 16}, {"webview", 4}, {"window", 29}};
  EXPECT_EQ(per_plugin, expected);
}

TEST(PluginPermissions, MainWindowMayCallWhatThePageUsesAndNothingElse) {
  struct Case {
    const char* key;
    const char* window;
    bool app_origin;
    PluginAccess access;
  };
  const Case cases[] = {
      {"plugin:app|version", "main", true, PluginAccess::Allowed},
      {"plugin:event|listen", "main", true, PluginAccess::Allowed},
      {"plugin:event|unlisten", "main", true, PluginAccess::Allowed},
      {"plugin:dialog|open", "main", true, PluginAccess::Allowed},
      // Not in the window's default set, granted on its own.
      {"plugin:window|start_dragging", "main", true, PluginAccess::Allowed},
      {"plugin:window|internal_toggle_maximize", "main", true, PluginAccess::Allowed},
      {"plugin:menu|set_as_help_menu_for_nsapp", "main", true, PluginAccess::Allowed},
      // Plugins used from native code only.
      {"plugin:clipboard-manager|read_text", "main", true, PluginAccess::Refused},
      {"plugin:clipboard-manager|write_text", "main", true, PluginAccess::Refused},
      {"plugin:opener|open_url", "main", true, PluginAccess::Refused},
      {"plugin:opener|reveal_item_in_dir", "main", true, PluginAccess::Refused},
      {"plugin:updater|check", "main", true, PluginAccess::Refused},
      {"plugin:dialog|message", "main", true, PluginAccess::Refused},
      {"plugin:dialog|save", "main", true, PluginAccess::Refused},
      {"plugin:window|set_always_on_top", "main", true, PluginAccess::Refused},
      {"plugin:window|close", "main", true, PluginAccess::Refused},
      {"plugin:app|version ", "main", true, PluginAccess::Refused},
      {"plugin:APP|version", "main", true, PluginAccess::Refused},
      {"app|version", "main", true, PluginAccess::Refused},
      // Another window or webview, or a page of another origin.
      {"plugin:app|version", "analytics", true, PluginAccess::Refused},
      {"plugin:app|version", "Main", true, PluginAccess::Refused},
      {"plugin:window|start_dragging", "main", false, PluginAccess::Refused},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(plugin_access(c.key, c.window, c.app_origin), c.access)
        << c.key << " from " << c.window << (c.app_origin ? "" : " (foreign page)");
  }
}

}  // namespace
}  // namespace rz::shell
