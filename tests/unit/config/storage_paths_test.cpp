// Where each tool's files and backup are, on the system the test runs on, for a user whose
// folders are named in Chinese ("小王 Li"). Paths are compared as text, separators included.
#include <gtest/gtest.h>

#include "config/storage/paths.h"
#include "core/crypto.h"
#include "platform/path_text.h"
#include "platform/system_info.h"
#include "support/fakes.h"

namespace rz::config {
namespace {

namespace fs = std::filesystem;

const bool WINDOWS = platform::os_name() == "windows";
const std::string SEP = WINDOWS ? "\\" : "/";
const std::string PROFILE = WINDOWS ? "C:\\Users\\小王 Li" : "/home/小王 Li";
const std::string LOCAL = WINDOWS ? "C:\\Users\\小王 Li\\AppData\\Local" : "/home/小王 Li/.local/share";
// A folder elsewhere on the machine.
const std::string SRV = WINDOWS ? "D:\\srv" : "/srv";

std::string text(const fs::path& path) { return platform::utf8_from_path(path); }

struct PathsFixture : ::testing::Test {
  PathsFixture() {
    folders.profile_dir = platform::path_from_utf8(PROFILE);
    folders.local_app_data_dir = platform::path_from_utf8(LOCAL);
  }
  rz::test::FakeEnvironment env;
  rz::test::FakeFolders folders;
};

TEST_F(PathsFixture, DefaultFoldersFilesAndBackups) {
  auto claude = config_paths(Tool::Claude, env, folders).value();
  ASSERT_EQ(claude.files.size(), 1u);
  EXPECT_EQ(text(claude.files[0]), PROFILE + SEP + ".claude" + SEP + "settings.json");
  EXPECT_EQ(claude.stem, "v1-Claude-" + sha256_hex(PROFILE + SEP + ".claude"));
  EXPECT_EQ(claude.stem.size(), 74u);
  EXPECT_EQ(text(claude.backup), LOCAL + SEP + "Razozuz" + SEP + "config-backups" + SEP + claude.stem + ".enc");
  EXPECT_EQ(claude.tool, Tool::Claude);

  auto codex = config_paths(Tool::Codex, env, folders).value();
  ASSERT_EQ(codex.files.size(), 2u);
  EXPECT_EQ(text(codex.files[0]), PROFILE + SEP + ".codex" + SEP + "config.toml");
  EXPECT_EQ(text(codex.files[1]), PROFILE + SEP + ".codex" + SEP + "auth.json");
  EXPECT_EQ(codex.stem.size(), 73u);

  auto workbuddy = config_paths(Tool::WorkBuddy, env, folders).value();
  EXPECT_EQ(workbuddy.files,
            std::vector<fs::path>{platform::path_from_utf8(PROFILE + SEP + ".workbuddy" + SEP + "models.json")});
  EXPECT_EQ(workbuddy.stem.size(), 77u);
}

TEST_F(PathsFixture, FolderVariables) {
  env.vars["CODEX_HOME"] = "";
  EXPECT_EQ(text(config_paths(Tool::Codex, env, folders)->files[0]), PROFILE + SEP + ".codex" + SEP + "config.toml");

  const std::string codex_home = SRV + SEP + "codex";
  env.vars["CODEX_HOME"] = codex_home;
  auto plain = config_paths(Tool::Codex, env, folders).value();
  EXPECT_EQ(text(plain.files[1]), codex_home + SEP + "auth.json");
  EXPECT_EQ(plain.stem, "v1-Codex-" + sha256_hex(codex_home));

  // Used verbatim: the same folder written with a trailing separator is another backup.
  env.vars["CODEX_HOME"] = codex_home + SEP;
  auto slash = config_paths(Tool::Codex, env, folders).value();
  EXPECT_EQ(slash.files[0], platform::path_from_utf8(codex_home + SEP + "config.toml"));
  EXPECT_NE(slash.stem, plain.stem);
  EXPECT_NE(slash.backup, plain.backup);

  // ".." over a folder that does not exist: the files go where the text names, read lexically;
  // the stem is still that of the text as given.
  const std::string dotted_text = SRV + SEP + "cfg" + SEP + "missing" + SEP + ".." + SEP + "codex" + SEP + "." + SEP;
  env.vars["CODEX_HOME"] = dotted_text;
  auto dotted = config_paths(Tool::Codex, env, folders).value();
  EXPECT_EQ(text(dotted.files[0]), SRV + SEP + "cfg" + SEP + "codex" + SEP + "config.toml");
  EXPECT_EQ(dotted.stem, "v1-Codex-" + sha256_hex(dotted_text));

  // Naming the default folder explicitly is also another stem.
  env.vars["CLAUDE_CONFIG_DIR"] = PROFILE + SEP + ".claude";
  EXPECT_EQ(config_paths(Tool::Claude, env, folders)->stem, "v1-Claude-" + sha256_hex(PROFILE + SEP + ".claude"));

  // A folder named in Chinese is that folder ("配置" is "configuration").
  env.vars["WORKBUDDY_CONFIG_DIR"] = SRV + SEP + "配置";
  EXPECT_EQ(text(config_paths(Tool::WorkBuddy, env, folders)->files[0]), SRV + SEP + "配置" + SEP + "models.json");
}

// A share and the verbatim form are absolute folders on Windows; the files go into them with
// their prefix whole, and the stem is that of the text as given.
TEST_F(PathsFixture, SharesAndVerbatimFoldersOnWindows) {
  if (!WINDOWS) GTEST_SKIP() << "Windows path forms";
  struct Case {
    const char* variable;
    const char* settings;
  };
  const Case cases[] = {
      {R"(\\server\share\claude)", R"(\\server\share\claude\settings.json)"},
      {"//server/share/claude", R"(\\server\share\claude\settings.json)"},
      {R"(\\server\share\a\..\claude\)", R"(\\server\share\claude\settings.json)"},
      {R"(\\?\C:\cfg)", R"(\\?\C:\cfg\settings.json)"},
      {R"(\\?\UNC\server\share\claude)", R"(\\?\UNC\server\share\claude\settings.json)"},
      {"C:/Users/小王 Li/cfg", R"(C:\Users\小王 Li\cfg\settings.json)"},
  };
  for (const auto& c : cases) {
    env.vars["CLAUDE_CONFIG_DIR"] = c.variable;
    auto paths = config_paths(Tool::Claude, env, folders);
    ASSERT_TRUE(paths) << c.variable << ": " << paths.error();
    EXPECT_EQ(text(paths->files[0]), c.settings) << c.variable;
    EXPECT_EQ(paths->stem, "v1-Claude-" + sha256_hex(c.variable));
  }
}

TEST_F(PathsFixture, Failures) {
  struct Case {
    Tool tool;
    std::optional<std::string> variable;
    bool profile, local;
    std::string message;
  };
  std::vector<Case> cases = {
      {Tool::Claude, "claude", true, true, "CLAUDE_CONFIG_DIR 应为绝对路径，请检查后重试。"},
      {Tool::Codex, "./codex", true, true, "CODEX_HOME 应为绝对路径，请检查后重试。"},
      // The variable is reported before a missing local data folder.
      {Tool::WorkBuddy, "wb", true, false, "WORKBUDDY_CONFIG_DIR 应为绝对路径，请检查后重试。"},
      {Tool::Claude, std::nullopt, false, true, "找不到用户目录"},
      {Tool::Claude, "", false, true, "找不到用户目录"},
      {Tool::Claude, std::nullopt, true, false, "找不到本地应用数据目录"},
  };
  if (WINDOWS) {
    // Relative to the current drive or to the drive's current folder, or a prefix with no name.
    for (const char* relative : {"\\claude", "/claude", "C:claude", "\\\\server"})
      cases.push_back({Tool::Claude, relative, true, true, "CLAUDE_CONFIG_DIR 应为绝对路径，请检查后重试。"});
  } else {
    for (const char* relative : {"C:\\claude", "\\\\server\\share\\claude"})
      cases.push_back({Tool::Claude, relative, true, true, "CLAUDE_CONFIG_DIR 应为绝对路径，请检查后重试。"});
  }
  for (const auto& c : cases) {
    rz::test::FakeEnvironment e;
    rz::test::FakeFolders f;
    if (c.variable) e.vars[std::string(tool_folder_variable(c.tool))] = *c.variable;
    if (c.profile) f.profile_dir = platform::path_from_utf8(PROFILE);
    if (c.local) f.local_app_data_dir = platform::path_from_utf8(LOCAL);
    auto paths = config_paths(c.tool, e, f);
    ASSERT_FALSE(paths) << c.message << " " << c.variable.value_or("(unset)");
    EXPECT_EQ(paths.error(), c.message);
  }
  // A set variable needs no profile folder.
  rz::test::FakeFolders no_profile;
  no_profile.local_app_data_dir = platform::path_from_utf8(LOCAL);
  env.vars["CLAUDE_CONFIG_DIR"] = SRV + SEP + "claude";
  EXPECT_TRUE(config_paths(Tool::Claude, env, no_profile));
}

}  // namespace
}  // namespace rz::config
