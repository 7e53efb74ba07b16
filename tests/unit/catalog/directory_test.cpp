// The catalog's managed state and the reads the other subsystems make of it.
#include <gtest/gtest.h>

#include "app/app_handle.h"
#include "catalog/cli_registry.h"
#include "catalog/directory.h"
#include "support/fakes.h"

namespace rz::catalog {
namespace {

struct Handle {
  test::RecordingUi ui;
  test::FakePorts ports;
  app::Runtime runtime;
  app::States states;
  app::AppHandle handle{ui, ports.ports(), runtime, states};
};

App app_of(std::string id, std::string kind) {
  App app;
  app.id = AppId(std::move(id));
  app.kind = *parse_kind(kind);
  app.homepage = "https://example.com/" + app.id.text();
  return app;
}

std::vector<std::string> ids_of(const std::vector<App>& apps) {
  std::vector<std::string> ids;
  for (const App& app : apps) ids.push_back(app.id.text());
  return ids;
}

TEST(Directory, BuiltInListsFiveVisibleAppsAndLeavesTheRegistryEmpty) {
  replace_cli_registry({CliSpec{"left-over", "left", "left"}});
  Handle h;
  h.states.directory.set(builtin_directory());
  EXPECT_EQ(ids_of(visible_apps(h.handle)),
            (std::vector<std::string>{"codex-app", "claude", "codex", "workbuddy", "node"}));
  EXPECT_TRUE(cli_registry_entries().empty());
}

TEST(Directory, LookupFindsOnlyVisibleAppsByExactId) {
  Handle h;
  Catalog catalog{2, {app_of("a", "cli"), app_of("secret", "cli"), app_of("b", "desktop")}};
  catalog.apps[1].hidden = true;
  h.states.directory.set(std::make_shared<Directory>(catalog));

  EXPECT_EQ(ids_of(visible_apps(h.handle)), (std::vector<std::string>{"a", "b"}));
  auto found = lookup_app(h.handle, AppId("b"));
  ASSERT_TRUE(found);
  EXPECT_EQ(*found, catalog.apps[2]);
  for (const char* id : {"secret", "B", " a", "a ", "", "c"}) {
    auto missing = lookup_app(h.handle, AppId(id));
    ASSERT_FALSE(missing) << id;
    EXPECT_EQ(missing.error(), "未找到应用，请刷新应用中心。") << id;
  }
}

TEST(Directory, LookupOfTheBuiltInCatalog) {
  Handle h;
  h.states.directory.set(builtin_directory());
  auto claude = lookup_app(h.handle, AppId("claude"));
  ASSERT_TRUE(claude);
  EXPECT_EQ(claude->name, "Claude Code");
  EXPECT_EQ(claude->package, "@anthropic-ai/claude-code");
  EXPECT_FALSE(lookup_app(h.handle, AppId("Claude")));
  EXPECT_FALSE(lookup_app(h.handle, AppId(" claude")));
}

TEST(Directory, InstructionFile) {
  struct Case {
    std::string id, kind;
    std::optional<std::string> declared, expected;
  };
  const std::vector<Case> cases = {
      {"claude", "cli", "CLAUDE.md", "CLAUDE.md"},
      {"claude", "cli", std::nullopt, "CLAUDE.md"},
      {"codex", "cli", std::nullopt, "AGENTS.md"},
      {"tool", "cli", std::nullopt, "AGENTS.md"},
      {"tool", "cli", "GEMINI.md", "GEMINI.md"},
      {"claude", "cli", "AGENTS.md", "AGENTS.md"},
      {"tool", "cli", "README.md", std::nullopt},
      {"tool", "cli", "agents.md", std::nullopt},
      {"tool", "cli", "", std::nullopt},
      {"codex-app", "desktop", std::nullopt, std::nullopt},
      {"tool", "desktop", "AGENTS.md", std::nullopt},
      {"node", "runtime", std::nullopt, std::nullopt},
      // A kind not exactly "cli" ("CLI") does not read at all (CatalogReader).
  };
  for (const auto& c : cases) {
    App app = app_of(c.id, c.kind);
    app.instruction_file = c.declared;
    EXPECT_EQ(instruction_file(app), c.expected) << c.id << " " << c.kind << " " << c.declared.value_or("(none)");
  }
}

TEST(Directory, PlatformAssetTakesOnlyItsOwnKey) {
  const Asset x64{"https://dl.example.com/x64.exe", "00"};
  const Asset arm{"https://dl.example.com/arm.exe", std::nullopt};
  struct Case {
    std::string id, arch;
    bool with_arm;
    std::optional<Asset> expected;
  };
  const std::vector<Case> cases = {
      {"workbuddy", "x86_64", false, x64},           {"workbuddy", "aarch64", false, x64},
      {"workbuddy", "aarch64", true, x64},           {"codex-app", "x86_64", true, x64},
      {"codex-app", "aarch64", false, std::nullopt}, {"codex-app", "aarch64", true, arm},
  };
  for (const auto& c : cases) {
    App app = app_of(c.id, "desktop");
    app.assets["windows-x86_64"] = x64;
    if (c.with_arm) app.assets["windows-aarch64"] = arm;
    EXPECT_EQ(platform_asset(app, c.arch), c.expected) << c.id << " " << c.arch;
  }
  Handle h;
  h.states.directory.set(builtin_directory());
  for (const App& app : visible_apps(h.handle)) {
    EXPECT_FALSE(platform_asset(app, "x86_64")) << app.id.text();
    EXPECT_FALSE(platform_asset(app, "aarch64")) << app.id.text();
  }
}

}  // namespace
}  // namespace rz::catalog
