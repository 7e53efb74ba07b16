#include <gtest/gtest.h>

#include "config/storage/paths.h"
#include "core/crypto.h"
#include "support/fakes.h"

namespace rz::config {
namespace {

namespace fs = std::filesystem;

struct PathsFixture : ::testing::Test {
  PathsFixture() {
    folders.profile_dir = "/home/u";
    folders.local_app_data_dir = "/home/u/.local/share";
  }
  rz::test::FakeEnvironment env;
  rz::test::FakeFolders folders;
};

TEST_F(PathsFixture, DefaultFoldersFilesAndBackups) {
  auto claude = config_paths(Tool::Claude, env, folders).value();
  EXPECT_EQ(claude.files, std::vector<fs::path>{"/home/u/.claude/settings.json"});
  EXPECT_EQ(claude.stem, "v1-Claude-" + sha256_hex("/home/u/.claude"));
  EXPECT_EQ(claude.stem.size(), 74u);
  EXPECT_EQ(claude.backup, fs::path("/home/u/.local/share/Razozuz/config-backups") / (claude.stem + ".enc"));
  EXPECT_EQ(claude.tool, Tool::Claude);

  auto codex = config_paths(Tool::Codex, env, folders).value();
  EXPECT_EQ(codex.files, (std::vector<fs::path>{"/home/u/.codex/config.toml", "/home/u/.codex/auth.json"}));
  EXPECT_EQ(codex.stem.size(), 73u);

  auto workbuddy = config_paths(Tool::WorkBuddy, env, folders).value();
  EXPECT_EQ(workbuddy.files, std::vector<fs::path>{"/home/u/.workbuddy/models.json"});
  EXPECT_EQ(workbuddy.stem.size(), 77u);
}

TEST_F(PathsFixture, FolderVariables) {
  env.vars["CODEX_HOME"] = "";
  EXPECT_EQ(config_paths(Tool::Codex, env, folders)->files[0], fs::path("/home/u/.codex/config.toml"));

  env.vars["CODEX_HOME"] = "/srv/codex";
  auto plain = config_paths(Tool::Codex, env, folders).value();
  EXPECT_EQ(plain.files[1], fs::path("/srv/codex/auth.json"));
  EXPECT_EQ(plain.stem, "v1-Codex-" + sha256_hex("/srv/codex"));

  // Used verbatim: the same folder written with a trailing separator is another backup.
  env.vars["CODEX_HOME"] = "/srv/codex/";
  auto slash = config_paths(Tool::Codex, env, folders).value();
  EXPECT_EQ(slash.files[0], fs::path("/srv/codex/config.toml"));
  EXPECT_NE(slash.stem, plain.stem);
  EXPECT_NE(slash.backup, plain.backup);

  // ".." over a folder that does not exist: the files go where the text names, read lexically;
  // the stem is still that of the text as given.
  env.vars["CODEX_HOME"] = "/srv/cfg/missing/../codex/./";
  auto dotted = config_paths(Tool::Codex, env, folders).value();
  EXPECT_EQ(dotted.files[0], fs::path("/srv/cfg/codex/config.toml"));
  EXPECT_EQ(dotted.stem, "v1-Codex-" + sha256_hex("/srv/cfg/missing/../codex/./"));

  // Naming the default folder explicitly is also another stem.
  env.vars["CLAUDE_CONFIG_DIR"] = "/home/u/.claude";
  folders.profile_dir = "/home/u";
  EXPECT_EQ(config_paths(Tool::Claude, env, folders)->stem, "v1-Claude-" + sha256_hex("/home/u/.claude"));
}

TEST_F(PathsFixture, Failures) {
  struct Case {
    Tool tool;
    std::optional<std::string> variable;
    bool profile, local;
    std::string message;
  };
  const Case cases[] = {
      {Tool::Claude, "claude", true, true, "CLAUDE_CONFIG_DIR 应为绝对路径，请检查后重试。"},
      {Tool::Codex, "./codex", true, true, "CODEX_HOME 应为绝对路径，请检查后重试。"},
      // The variable is reported before a missing local data folder.
      {Tool::WorkBuddy, "wb", true, false, "WORKBUDDY_CONFIG_DIR 应为绝对路径，请检查后重试。"},
      {Tool::Claude, std::nullopt, false, true, "找不到用户目录"},
      {Tool::Claude, "", false, true, "找不到用户目录"},
      {Tool::Claude, std::nullopt, true, false, "找不到本地应用数据目录"},
  };
  for (const auto& c : cases) {
    rz::test::FakeEnvironment e;
    rz::test::FakeFolders f;
    if (c.variable) e.vars[std::string(tool_folder_variable(c.tool))] = *c.variable;
    if (c.profile) f.profile_dir = "/home/u";
    if (c.local) f.local_app_data_dir = "/home/u/.local/share";
    auto paths = config_paths(c.tool, e, f);
    ASSERT_FALSE(paths) << c.message;
    EXPECT_EQ(paths.error(), c.message);
  }
  // A set variable needs no profile folder.
  rz::test::FakeFolders no_profile;
  no_profile.local_app_data_dir = "/data";
  env.vars["CLAUDE_CONFIG_DIR"] = "/etc/claude";
  EXPECT_TRUE(config_paths(Tool::Claude, env, no_profile));
}

}  // namespace
}  // namespace rz::config
