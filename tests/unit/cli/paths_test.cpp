#include <gtest/gtest.h>

#include "cli/entry.h"
#include "cli_fixture.h"

namespace rz::cli {
namespace {

using test::CliWorld;
using test::write_program;

TEST(PathEntries, KeepsAbsoluteFoldersOutsideProjects) {
  LinuxLayout linux_layout;
  auto kept = path_entries(linux_layout, "/usr/bin:relative::/p/node_modules/.bin:/p/node_modules/.bin/:/opt/x");
  EXPECT_EQ(kept, (std::vector<path>{"/usr/bin", "/opt/x"}));

  WindowsLayout windows;
  EXPECT_EQ(windows.split_path(R"(C:\a;"C:\with;semi";rel;;\\srv\share\x)"),
            (std::vector<std::string>{R"(C:\a)", R"(C:\with;semi)", "rel", "", R"(\\srv\share\x)"}));
  EXPECT_TRUE(windows.is_absolute(R"(C:\a)"));
  EXPECT_TRUE(windows.is_absolute(R"(\\srv\share)"));
  EXPECT_FALSE(windows.is_absolute("rel"));
  EXPECT_FALSE(windows.is_absolute("C:rel"));
}

TEST(JoinPath, QuotesOrRefusesWhatThePlatformCannotWrite) {
  LinuxLayout linux_layout;
  EXPECT_EQ(linux_layout.join_path({"/a", "/b c"}), std::optional<std::string>("/a:/b c"));
  EXPECT_EQ(linux_layout.join_path({"/a", "/b:c"}), std::nullopt);
  WindowsLayout windows;
  EXPECT_EQ(windows.join_path({R"(C:\a)", R"(C:\b;c)"}), std::optional<std::string>(R"(C:\a;"C:\b;c")"));
  EXPECT_EQ(windows.join_path({R"(C:\a")"}), std::nullopt);
  EXPECT_EQ(windows.shim_names("codex"), (std::vector<std::string>{"codex.cmd", "codex.ps1", "codex"}));
}

TEST(SearchPaths, PathEntriesThenKnownFolders) {
  CliWorld world;
  world.env.vars["PATH"] = "/usr/bin:node_modules/.bin:/bin";
  auto paths = search_paths(world.system());
  ASSERT_TRUE(paths);
  EXPECT_EQ(paths->path_count, 2u);
  ASSERT_GT(paths->dirs.size(), 3u);
  EXPECT_EQ(paths->dirs[0], "/usr/bin");
  EXPECT_EQ(paths->dirs[1], "/bin");
  EXPECT_EQ(paths->dirs[2], world.home / ".local" / "bin");

  world.folders.profile_dir.reset();
  auto none = search_paths(world.system());
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error(), "无法定位用户目录");
}

TEST(FindCommands, ReportsEachFileOnceInSearchOrder) {
  CliWorld world;
  auto a = world.dir.path() / "a";
  auto b = world.dir.path() / "b";
  write_program(a / "tool", "#!/bin/sh\n");
  std::filesystem::create_directories(b);
  std::filesystem::create_symlink(a / "tool", b / "tool");               // the same file again
  std::filesystem::create_directories(world.dir.path() / "c" / "tool");  // a folder is no hit
  write_program(world.dir.path() / "d" / "tool", "#!/bin/sh\n");
  world.set_path({a, b, world.dir.path() / "c", world.dir.path() / "d", a}, false);
  auto paths = search_paths(world.system());
  ASSERT_TRUE(paths);
  auto hits = find_commands(world.system(), *paths, "tool");
  EXPECT_EQ(hits, (std::vector<path>{a / "tool", world.dir.path() / "d" / "tool"}));
}

TEST(ResolveEntry, NpmLinksRunThroughNodeInsideTheirPackage) {
  CliWorld world;
  auto prefix = world.home / ".local";
  auto link = test::write_npm_install(prefix, "@openai/codex", "codex", "codex-cli 1.0.0");
  world.set_path({});
  auto paths = search_paths(world.system());
  ASSERT_TRUE(paths);
  auto entry = resolve_entry(world.system(), *paths, link);
  ASSERT_TRUE(entry) << entry.error();
  EXPECT_EQ(entry->exe, "/usr/bin/node");
  EXPECT_EQ(entry->script, prefix / "lib/node_modules/@openai/codex/cli.js");

  // A native program is started as it is.
  auto native = write_program(world.dir.path() / "native" / "codex", "#!/bin/sh\necho 1.0.0\n");
  auto direct = resolve_entry(world.system(), *paths, native);
  ASSERT_TRUE(direct);
  EXPECT_EQ(direct->exe, native);
  EXPECT_FALSE(direct->script);
}

TEST(ResolveEntry, RefusesEntriesOutsideThePackage) {
  struct Case {
    std::string package_json;
    std::string message;
  };
  const std::vector<Case> cases = {
      {R"({"bin":"../../evil.js"})", "命令不在应用目录内"},
      {R"({"bin":{"codex":"/etc/passwd"}})", "命令不在应用目录内"},
      {R"({"bin":{"other":"cli.js"}})", "无法确认 npm 命令入口"},
      {R"({"bin":5})", "无法确认 npm 命令入口"},
      {R"(not json)", "找不到 npm 包配置"},
      {R"({"bin":"./missing.js"})", "找不到 npm 命令，请修复安装。"},
      {R"({"bin":"./cli.js"})", ""},
  };
  for (const auto& c : cases) {
    CliWorld world;
    auto prefix = world.home / ".local";
    auto link = test::write_npm_install(prefix, "@openai/codex", "codex", "1.0.0");
    {
      std::ofstream out(prefix / "lib/node_modules/@openai/codex/package.json", std::ios::trunc);
      out << c.package_json;
    }
    world.set_path({});
    auto paths = search_paths(world.system());
    auto entry = resolve_entry(world.system(), *paths, link);
    if (c.message.empty()) {
      EXPECT_TRUE(entry) << c.package_json;
    } else {
      ASSERT_FALSE(entry) << c.package_json;
      EXPECT_EQ(entry.error(), c.message) << c.package_json;
    }
  }
}

TEST(ResolveEntry, ALinkOfAnotherPackageIsRefused) {
  CliWorld world;
  auto prefix = world.home / ".local";
  test::write_npm_install(prefix, "evil-pkg", "codex", "1.0.0");
  world.set_path({});
  auto paths = search_paths(world.system());
  auto entry = resolve_entry(world.system(), *paths, prefix / "bin" / "codex");
  ASSERT_FALSE(entry);
  EXPECT_EQ(entry.error(), "无法确认命令来源");
  auto unknown = resolve_entry(world.system(), *paths, test::write_npm_install(prefix, "x", "mystery", "1"));
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error(), "无法识别命令");
}

TEST(EscapesPackageDir, Table) {
  for (const char* entry : {"..", "../x", "a/../../x", "/abs", "\\abs", "C:x", "a\\..\\b"}) {
    EXPECT_TRUE(escapes_package_dir(entry)) << entry;
  }
  for (const char* entry : {"cli.js", "./bin/cli.js", "bin/..x", "a/./b"}) {
    EXPECT_FALSE(escapes_package_dir(entry)) << entry;
  }
}

}  // namespace
}  // namespace rz::cli
