// The registry of extra command-line tools and its entry rules.
#include <gtest/gtest.h>

#include "catalog/cli_registry.h"

namespace rz::catalog {
namespace {

TEST(CliRegistry, EntryValidity) {
  const std::string hundred(100, 'a');
  struct Case {
    CliSpec spec;
    bool valid;
  };
  const std::vector<Case> cases = {
      {{"my-tool", "mytool", "@scope/my-tool"}, true},
      {{"tool.x", "tool", "tool"}, true},
      {{"my_tool", "my_tool", "my_tool"}, true},
      {{"t", "t", "@Scope/Name"}, true},
      {{hundred, "t", "t"}, true},
      {{hundred + "a", "t", "t"}, false},
      {{"", "t", "t"}, false},
      {{"t", "", "t"}, false},
      {{"t", "my.tool", "t"}, false},
      {{"tool.", "t", "t"}, false},
      {{"-tool", "t", "t"}, false},
      {{"_tool", "t", "t"}, false},
      {{"to ol", "t", "t"}, false},
      {{"tööl", "t", "t"}, false},
      {{"Node", "t", "t"}, false},
      {{"t", "NPX", "t"}, false},
      {{"t", "Claude", "t"}, false},
      {{"codex", "t", "t"}, false},
      {{"t", "npm", "t"}, false},
      {{"t", "t", ""}, false},
      {{"t", "t", "@scope/"}, false},
      {{"t", "t", "@/name"}, false},
      {{"t", "t", "@scope/a/b"}, false},
      {{"t", "t", "scope/name"}, false},
      {{"t", "t", "@scope"}, false},
      {{"t", "t", "@" + hundred + "/" + hundred}, true},
      {{"t", "t", "@" + hundred + "a/n"}, false},
      {{"t", "t", "-pkg"}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(valid_cli_spec(c.spec), c.valid) << c.spec.id << " / " << c.spec.bin << " / " << c.spec.package;
  }
}

TEST(CliRegistry, ReplaceKeepsTheValidEntriesInOrder) {
  const CliSpec a{"tool-a", "a", "a"}, bad{"tool.", "b", "b"}, c{"tool-c", "c", "@s/c"};
  replace_cli_registry({a, bad, c});
  EXPECT_EQ(cli_registry_entries(), (std::vector<CliSpec>{a, c}));
  EXPECT_EQ(find_cli_spec("tool-c"), c);
  EXPECT_FALSE(find_cli_spec("tool."));
  EXPECT_FALSE(find_cli_spec("Tool-a"));
  replace_cli_registry({});
  EXPECT_TRUE(cli_registry_entries().empty());
}

TEST(CliRegistry, SpecsOfACatalog) {
  auto app = [](std::string id, std::string kind, bool with_bin, bool hidden) {
    App a;
    a.id = AppId(std::move(id));
    a.kind = *parse_kind(kind);
    a.package = "pkg-" + a.id.text();
    if (with_bin) a.bin = "bin";
    a.hidden = hidden;
    return a;
  };
  const std::vector<App> apps = {
      app("claude", "cli", true, false),  app("codex", "cli", true, false),    app("hidden", "cli", true, true),
      app("no-bin", "cli", false, false), app("desk", "desktop", true, false), app("tool", "cli", true, false),
  };
  EXPECT_EQ(cli_specs_of(apps), (std::vector<CliSpec>{{"desk", "bin", "pkg-desk"}, {"tool", "bin", "pkg-tool"}}));
  Catalog catalog{3, apps};
  apply_cli_specs(catalog);
  EXPECT_EQ(cli_registry_entries().size(), 2u);
  replace_cli_registry({});
}

}  // namespace
}  // namespace rz::catalog
