// The two npm layouts: the Linux one in use here, and the Windows rules checked on strings and
// small files.
#include <gtest/gtest.h>

#include "cli/layout.h"
#include "cli/probe.h"
#include "cli_fixture.h"

namespace rz::cli {
namespace {

namespace fs = std::filesystem;
using test::CliWorld;

TEST(WindowsLayout, PrefixFoldersAndKnownDirs) {
  WindowsLayout windows;
  rz::test::FakeEnvironment env;
  const path home = R"(C:\Users\li)";
  EXPECT_EQ(windows.bin_dir(R"(C:\npm)"), path(R"(C:\npm)"));
  EXPECT_EQ(windows.prefix_of_bin_dir(R"(C:\npm)"), std::optional<path>(R"(C:\npm)"));
  EXPECT_EQ(windows.modules_dir(R"(C:\npm)"), path(R"(C:\npm)") / "node_modules");
  EXPECT_EQ(windows.command_suffixes(), (std::vector<std::string>{".exe", ".cmd"}));

  // Without APPDATA and ProgramFiles: the prefix under the profile, and six known folders.
  EXPECT_EQ(windows.user_prefix(env, home), home / "AppData/Roaming" / "npm");
  std::vector<path> dirs;
  windows.append_known_dirs(env, home, dirs);
  EXPECT_EQ(dirs, (std::vector<path>{home / "AppData/Roaming" / "npm", home / ".local/bin",
                                     home / ".version-fox/cache/nodejs/current", home / "AppData/Local/Programs/nodejs",
                                     home / "AppData/Local/Volta/bin", home / "scoop/shims"}));

  env.vars["APPDATA"] = R"(D:\Roaming)";
  env.vars["ProgramFiles"] = R"(C:\Program Files)";
  EXPECT_EQ(windows.user_prefix(env, home), path(R"(D:\Roaming)") / "npm");
  dirs.clear();
  windows.append_known_dirs(env, home, dirs);
  ASSERT_EQ(dirs.size(), 7u);
  EXPECT_EQ(dirs[0], path(R"(C:\Program Files)") / "nodejs");
  EXPECT_EQ(dirs[1], path(R"(D:\Roaming)") / "npm");
}

TEST(WindowsLayout, ProgramsAndShimsByName) {
  WindowsLayout windows;
  const std::vector<std::pair<const char*, bool>> shims = {{R"(C:\npm\codex.cmd)", true},
                                                           {R"(C:\npm\codex.CMD)", false},
                                                           {R"(C:\npm\codex.exe)", false},
                                                           {R"(C:\npm\codex.ps1)", false},
                                                           {R"(C:\npm\codex)", false}};
  for (const auto& [command, shim] : shims) EXPECT_EQ(windows.is_shim(command), shim) << command;
  EXPECT_TRUE(windows.is_native_program(R"(C:\npm\node_modules\x\bin\x.exe)"));
  EXPECT_FALSE(windows.is_native_program(R"(C:\npm\node_modules\x\bin\x.js)"));
  EXPECT_FALSE(windows.is_native_program(R"(C:\npm\node_modules\x\bin\x.EXE)"));
}

TEST(NamesPackageFile, BackslashesCountAsSlashes) {
  const std::vector<std::tuple<const char*, const char*, bool>> cases = {
      {R"("%dp0%\node_modules\@openai\codex\bin\codex.js" %*)", "@openai/codex", true},
      {"../lib/node_modules/@openai/codex/bin/codex.js", "@openai/codex", true},
      {"../lib/node_modules/@openai/codex-extra/bin/codex.js", "@openai/codex", false},
      {"../lib/node_modules/@openai/codex", "@openai/codex", false},  // the folder, not a file in it
      {"node_modules/other/bin/codex.js", "@openai/codex", false},
  };
  for (const auto& [text, package, expected] : cases) {
    EXPECT_EQ(names_package_file(text, package), expected) << text;
  }
}

// The ownership check of an update reads every shim, whatever its extension; the shim test of
// the command search takes only ".cmd" files.
TEST(WindowsLayout, ShimOwnershipReadsTheFileText) {
  rz::test::TempDir dir;
  WindowsLayout windows;
  const std::string mine = "@\"%~dp0\\node_modules\\@openai\\codex\\bin\\codex.js\" %*\r\n";
  auto cmd = dir.write("codex.cmd", mine);
  auto ps1 = dir.write("codex.ps1", "& \"$basedir/node_modules/@openai/codex/bin/codex.js\" $args\n");
  auto bare = dir.write("codex", "exec node \"$basedir/node_modules/@openai/codex/bin/codex.js\" \"$@\"\n");
  auto foreign = dir.write("other.cmd", "@\"%~dp0\\node_modules\\other\\cli.js\" %*\r\n");
  auto binary = dir.write("binary.cmd", std::string("node_modules/@openai/codex/\xff\xfe", 29));
  EXPECT_TRUE(windows.is_npm_shim(cmd, "@openai/codex"));
  EXPECT_FALSE(windows.is_npm_shim(ps1, "@openai/codex"));
  for (const auto& file : {cmd, ps1, bare}) EXPECT_TRUE(windows.owned_by_package(file, "@openai/codex")) << file;
  EXPECT_FALSE(windows.owned_by_package(foreign, "@openai/codex"));
  EXPECT_FALSE(windows.owned_by_package(binary, "@openai/codex"));
  EXPECT_FALSE(windows.owned_by_package(dir.path() / "missing.cmd", "@openai/codex"));
  EXPECT_TRUE(windows.is_staged_command(cmd));
  EXPECT_FALSE(windows.is_staged_command(dir.path() / "missing.cmd"));
}

TEST(LinuxLayout, PrefixFoldersKnownDirsAndLinks) {
  CliWorld world;
  LinuxLayout& linux_layout = world.layout;
  EXPECT_EQ(linux_layout.prefix_of_bin_dir("/opt/node/bin"), std::optional<path>("/opt/node"));
  EXPECT_EQ(linux_layout.prefix_of_bin_dir("/"), std::nullopt);
  EXPECT_EQ(linux_layout.modules_dir("/opt/node"), path("/opt/node/lib/node_modules"));
  EXPECT_EQ(linux_layout.user_prefix(world.env, world.home), world.home / ".local");

  world.env.vars["N_PREFIX"] = "/opt/n";
  std::vector<path> dirs;
  linux_layout.append_known_dirs(world.env, world.home, dirs);
  ASSERT_GE(dirs.size(), 3u);
  EXPECT_EQ(dirs[0], world.home / ".local/bin");
  EXPECT_EQ(dirs[1], world.home / ".npm-global/bin");
  EXPECT_EQ(dirs[2], path("/opt/n/bin"));
  for (const char* marker : {"/.nvm/", "/.volta/", "/fnm/", "/.asdf/", "/n/bin"}) {
    bool named = false;
    for (const auto& d : dirs) named = named || d.string().find(marker) != std::string::npos;
    EXPECT_TRUE(named) << marker;
  }

  auto link = test::write_npm_install(world.home / ".local", "@openai/codex", "codex", "1.0.0");
  EXPECT_TRUE(linux_layout.is_shim(link));
  EXPECT_TRUE(linux_layout.owned_by_package(link, "@openai/codex"));
  EXPECT_FALSE(linux_layout.owned_by_package(link, "@anthropic-ai/claude-code"));
  auto plain = test::write_program(world.dir.path() / "bin" / "codex", "#!/bin/sh\n");
  EXPECT_FALSE(linux_layout.is_shim(plain));
  EXPECT_FALSE(linux_layout.owned_by_package(plain, "@openai/codex"));
}

// The install flow finds the freshly staged command in the staging folder's own bin folder.
TEST(FindNpmCommand, OnlyTheApplicationsOwnCommand) {
  CliWorld world;
  auto staging = world.home / ".local/lib/node_modules/.razozuz-abc123";
  auto bin = world.layout.bin_dir(staging);
  EXPECT_EQ(find_npm_command(world.system(), bin, "codex", catalog::AppId("codex")), std::nullopt);  // nothing staged

  auto link = test::write_npm_install(staging, "@openai/codex", "codex", "codex-cli 1.0.0");
  EXPECT_EQ(find_npm_command(world.system(), bin, "codex", catalog::AppId("codex")), std::optional<path>(link));
  // The same command name under another application's package is not it.
  EXPECT_EQ(find_npm_command(world.system(), bin, "codex", catalog::AppId("claude")), std::nullopt);

  fs::remove(staging / "lib/node_modules/@openai/codex/cli.js");  // a dangling link is no file
  EXPECT_EQ(find_npm_command(world.system(), bin, "codex", catalog::AppId("codex")), std::nullopt);

  fs::remove(link);
  test::write_program(link, "#!/bin/sh\necho 1.0.0\n");  // a plain program npm did not link
  EXPECT_EQ(find_npm_command(world.system(), bin, "codex", catalog::AppId("codex")), std::nullopt);
}

}  // namespace
}  // namespace rz::cli
