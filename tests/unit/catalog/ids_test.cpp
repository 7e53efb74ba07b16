// The records of the built-in applications, and how ids, kinds and sites are read.
#include <gtest/gtest.h>

#include "catalog/builtin.h"
#include "catalog/ids.h"
#include "catalog/records.h"

namespace rz::catalog {
namespace {

// The records say again what the built-in catalog document says; the two must not drift.
TEST(BuiltinApps, AgreeWithTheBuiltInCatalog) {
  // The catalog is dereferenced from here on, so the reading must succeed or the test stops with
  // the reader's own error text.
  auto catalog = read_catalog(BUILTIN_CATALOG);
  ASSERT_TRUE(catalog) << catalog.error().text();
  const auto records = builtin_apps();
  // The loop pairs entries by index, so a differing count has to end the test before apps[i] is
  // read. It also makes the order of the two lists part of the agreement.
  ASSERT_EQ(catalog->apps.size(), records.size());
  for (std::size_t i = 0; i < records.size(); ++i) {
    const BuiltinTraits& record = records[i];
    const App& app = catalog->apps[i];
    EXPECT_EQ(app.id.text(), record.id);
    // Addresses are compared here, not contents: the id and traits() must both lead to the very
    // element that builtin_apps() lists, not to an equal copy.
    EXPECT_EQ(app.id.builtin(), &record) << record.id;
    EXPECT_EQ(&traits(record.app), &record) << record.id;
    EXPECT_EQ(app.kind, record.kind) << record.id;
    // The npm route and the cli kind imply each other for the built-in applications; a record with
    // one and not the other fails.
    const bool npm = record.route == InstallRoute::Npm;
    EXPECT_EQ(npm, record.kind == Kind::Cli) << record.id;
    // A record has no optional fields, so an absent package stands as "" and an absent minNode as
    // 0.
    EXPECT_EQ(app.package.value_or(""), record.package) << record.id;
    EXPECT_EQ(app.min_node.value_or(0), record.min_node) << record.id;
    if (npm) {
      EXPECT_EQ(app.bin.value_or(""), record.command) << record.id;
    } else {
      // A record may name a command without the catalog giving a bin: node has the command "node"
      // but takes the NodeLts route, so it lands here.
      EXPECT_FALSE(app.bin) << record.id;
    }
  }
}

TEST(BuiltinApps, RecordsOfEach) {
  struct Case {
    const char* id;
    Builtin app;
    const char* display_name;
    std::optional<Tool> tool;
    InstallRoute route;
    ArchRule arch;
    const char* command;
  };
  const Case cases[] = {
      {"codex-app", Builtin::CodexApp, "Codex", Tool::Codex, InstallRoute::FixedPackage, ArchRule::Native, ""},
      {"claude", Builtin::Claude, "Claude Code", Tool::Claude, InstallRoute::Npm, ArchRule::X64, "claude"},
      {"codex", Builtin::Codex, "Codex", Tool::Codex, InstallRoute::Npm, ArchRule::X64, "codex"},
      {"workbuddy", Builtin::WorkBuddy, "WorkBuddy", Tool::WorkBuddy, InstallRoute::VendorUpdate, ArchRule::X64, ""},
      {"node", Builtin::Node, "Node.js", std::nullopt, InstallRoute::NodeLts, ArchRule::X64, "node"},
  };
  for (const Case& c : cases) {
    const AppId id(c.id);
    // The lines below dereference builtin(), which is null for a text that is no built-in id.
    ASSERT_TRUE(id.builtin()) << c.id;
    EXPECT_TRUE(id.is(c.app)) << c.id;
    EXPECT_EQ(id, AppId(c.app)) << c.id;
    EXPECT_EQ(AppId(c.app).text(), c.id);
    EXPECT_EQ(id.builtin()->display_name, c.display_name) << c.id;
    EXPECT_EQ(id.tool(), c.tool) << c.id;
    EXPECT_EQ(id.route(), c.route) << c.id;
    EXPECT_EQ(id.builtin()->arch, c.arch) << c.id;
    // ArchRule::Native passes the machine's architecture through, while X64 ignores it: on
    // "aarch64", codex-app gives "aarch64" and claude gives "x86_64".
    EXPECT_EQ(id.build_arch("aarch64"), c.arch == ArchRule::Native ? "aarch64" : "x86_64") << c.id;
    EXPECT_EQ(id.builtin()->command, c.command) << c.id;
    // codex-app and workbuddy both have the command "", which therefore identifies neither; the
    // lookup of "" is expected to find nothing below.
    if (*c.command) {
      EXPECT_EQ(builtin_with_command(c.command), id.builtin()) << c.id;
    }
  }
  EXPECT_EQ(builtin_with_command(""), nullptr);
  EXPECT_EQ(builtin_with_command("npm"), nullptr);
  EXPECT_EQ(builtin_with_command("Claude"), nullptr);
}

// Any other text is one of the catalog's other applications: no record, the npm route, its
// text kept as it was sent.
TEST(AppIds, OtherTextsAreTheOpenCase) {
  // Each near miss differs from a built-in id by case, a space or punctuation, so any trimming or
  // folding would show up as a record found.
  for (const char* text : {"Claude", " claude", "claude ", "codex_app", "node.js", "", "my-tool"}) {
    const AppId id(text);
    EXPECT_EQ(id.builtin(), nullptr) << text;
    EXPECT_EQ(id.text(), text);
    EXPECT_FALSE(id.tool()) << text;
    EXPECT_EQ(id.route(), InstallRoute::Npm) << text;
    EXPECT_EQ(id.build_arch("aarch64"), "x86_64") << text;
    for (const BuiltinTraits& record : builtin_apps()) EXPECT_FALSE(id.is(record.app)) << text;
  }
  EXPECT_EQ(AppId("my-tool"), AppId("my-tool"));
  EXPECT_FALSE(AppId("my-tool") == AppId("My-tool"));
  EXPECT_EQ(AppId().text(), "");
  EXPECT_EQ(AppId().builtin(), nullptr);
}

TEST(KindsAndSites, NamesReadBackExactly) {
  // parse_kind must undo kind_name for each of the three kinds.
  for (Kind kind : {Kind::Desktop, Kind::Cli, Kind::Runtime}) EXPECT_EQ(parse_kind(kind_name(kind)), kind);
  EXPECT_EQ(kind_name(Kind::Cli), "cli");
  for (const char* text : {"CLI", "cli ", "", "desktop-app", "other"}) EXPECT_FALSE(parse_kind(text)) << text;

  const std::pair<Site, const char*> sites[] = {
      {Site::Razozuz, "razozuz"}, {Site::Ent, "ent"}, {Site::Custom, "custom"}, {Site::Other, "other"}};
  for (const auto& [site, name] : sites) {
    EXPECT_EQ(site_name(site), name);
    EXPECT_EQ(parse_site(name), site) << name;
  }
  for (const char* text : {"Razozuz", "", " ent", "custom ", "standard"}) EXPECT_FALSE(parse_site(text)) << text;
}

}  // namespace
}  // namespace rz::catalog
