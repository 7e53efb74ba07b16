// The workspace commands through the headless harness, with the real ports in a temporary home.
#include <gtest/gtest.h>

#include <fstream>

#include "core/json.h"
#include "platform/system_info.h"
#include "support/run.h"
#include "support/temp_dir.h"
#include "workspace/block.h"

namespace rz::test {
namespace {

namespace fs = std::filesystem;

class WorkspaceCommands : public ::testing::Test {
 protected:
  fs::path docs() const { return home.path() / "Docs"; }
  fs::path folder() const { return docs() / "Razozuz"; }
  fs::path settings_file() const { return home.path() / "data" / "cc.razozuz.desktop" / "workspace.json"; }

  std::map<std::string, std::string> env() const {
    auto env = test::home_env(home.path());
    const auto [name, value] = documents_setting(docs());
    env[name] = value;
    return env;
  }

  // Runs the calls in one process; one answer line per call (and the opener's lines).
  std::vector<std::string> calls(const std::vector<std::string>& lines,
                                 const std::map<std::string, std::string>& more_env = {}) {
    std::string script;
    for (const auto& line : lines) script += line + "\n";
    auto file = home.write("calls.jsonl", script);
    auto vars = env();
    for (const auto& [name, value] : more_env) vars[name] = value;
    auto result = run(invoke_path(), {"--script", file.string()}, vars);
    EXPECT_EQ(result.status, 0);
    return result.lines();
  }

  std::string read(const fs::path& path) const { return home.read(fs::relative(path, home.path()).string()); }
  void write(const fs::path& path, const std::string& bytes) const {
    home.write(fs::relative(path, home.path()).string(), bytes);
  }

  TempDir home;
};

std::string quoted(const fs::path& path) { return Json(path.string()).dump(); }

std::string crlf_block() {
  std::string block(workspace::BLOCK_START_MARKER);
  for (char c : workspace::BLOCK_TEXT) block += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return block + std::string(workspace::BLOCK_END_MARKER);
}

TEST_F(WorkspaceCommands, FreshHomeSwitchingOffWritesOnlyTheSettings) {
  auto answers = calls({R"({"cmd":"workspace_info"})", R"({"cmd":"set_workspace_enabled","args":{"enabled":false}})",
                        R"({"cmd":"workspace_info"})"});
  EXPECT_EQ(answers, (std::vector<std::string>{
                         R"({"ok":{"path":)" + quoted(folder()) + R"(,"enabled":true}})",
                         R"({"ok":null})",
                         R"({"ok":{"path":)" + quoted(folder()) + R"(,"enabled":false}})",
                     }));
  EXPECT_FALSE(fs::exists(docs()));
  EXPECT_EQ(read(settings_file()), R"({"enabled":false,"files":{}})");
}

TEST_F(WorkspaceCommands, RecordedCrlfFileGetsTheBlockAndItsBytesBack) {
  const std::string mine = "# 我的规则\r\n\r\n回答保持简洁。\r\n";
  write(folder() / "AGENTS.md", mine);
  write(settings_file(), R"({"enabled":false,"files":{"AGENTS.md":"Existing"}})");

  EXPECT_EQ(calls({R"({"cmd":"set_workspace_enabled","args":{"enabled":true}})"}),
            std::vector<std::string>{R"({"ok":null})"});
  EXPECT_EQ(read(folder() / "AGENTS.md"), mine + "\r\n" + crlf_block() + "\r\n");
  EXPECT_EQ(read(settings_file()), R"({"enabled":true,"files":{"AGENTS.md":"Existing"}})");

  EXPECT_EQ(calls({R"({"cmd":"set_workspace_enabled","args":{"enabled":false}})"}),
            std::vector<std::string>{R"({"ok":null})"});
  EXPECT_EQ(read(folder() / "AGENTS.md"), mine);
  EXPECT_EQ(read(settings_file()), R"({"enabled":false,"files":{"AGENTS.md":"Existing"}})");
}

TEST_F(WorkspaceCommands, SwitchingOnWithNothingRecordedWritesOnlyTheSettings) {
  write(folder() / "AGENTS.md", "not ours\n");
  write(folder() / "CLAUDE.md", "not ours either\n");
  EXPECT_EQ(calls({R"({"cmd":"set_workspace_enabled","args":{"enabled":true}})"}),
            std::vector<std::string>{R"({"ok":null})"});
  EXPECT_EQ(read(folder() / "AGENTS.md"), "not ours\n");
  EXPECT_EQ(read(folder() / "CLAUDE.md"), "not ours either\n");
  EXPECT_FALSE(fs::exists(folder() / "GEMINI.md"));
  EXPECT_EQ(read(settings_file()), R"({"enabled":true,"files":{}})");
}

TEST_F(WorkspaceCommands, LaunchCreatesTheToolsFileAndSwitchingOffDeletesIt) {
  if (platform::os_name() == "windows")
    GTEST_SKIP() << "a launch opens a PowerShell console, and wine has no PowerShell";
  // A stand-in for the installed tool and a terminal that starts nothing.
  auto tool = home.write("bin/claude", "#!/bin/sh\nexit 0\n");
  fs::permissions(tool, fs::perms::owner_all);
  const std::map<std::string, std::string> launch_env = {{"PATH", tool.parent_path().string() + ":/usr/bin:/bin"},
                                                         {"TERMINAL", "/bin/true"}};
  const std::string launch = R"({"cmd":"launch","args":{"id":"claude","directory":null,"workspace":true}})";

  EXPECT_EQ(calls({launch}, launch_env), std::vector<std::string>{R"({"ok":null})"});
  std::string block(workspace::BLOCK_START_MARKER);
  block += workspace::BLOCK_TEXT;
  block += workspace::BLOCK_END_MARKER;
  EXPECT_EQ(read(folder() / "CLAUDE.md"), block + "\n");
  EXPECT_EQ(read(settings_file()), R"({"enabled":true,"files":{"CLAUDE.md":"Created"}})");

  EXPECT_EQ(calls({R"({"cmd":"set_workspace_enabled","args":{"enabled":false}})", launch}, launch_env),
            (std::vector<std::string>{R"({"ok":null})", R"({"ok":null})"}));
  EXPECT_FALSE(fs::exists(fs::symlink_status(folder() / "CLAUDE.md")));
  EXPECT_TRUE(fs::is_directory(folder()));
  EXPECT_EQ(read(settings_file()), R"({"enabled":false,"files":{"CLAUDE.md":"Created"}})");
}

TEST_F(WorkspaceCommands, OpenMakesTheFolderAndShowsIt) {
  EXPECT_EQ(calls({R"({"cmd":"open_workspace"})"}),
            (std::vector<std::string>{R"({"openPath":)" + quoted(folder()) + "}", R"({"ok":null})"}));
  EXPECT_TRUE(fs::is_directory(folder()));
  EXPECT_FALSE(fs::exists(settings_file()));
}

TEST_F(WorkspaceCommands, BadSettingsAndArgumentsAreRefusedWithoutWriting) {
  const std::string settings_error = R"({"error":"无法读取工作区设置，请检查应用数据目录。"})";
  write(settings_file(), "\xEF\xBB\xBF{\"enabled\":true,\"files\":{}}");
  auto answers = calls({R"({"cmd":"workspace_info"})", R"({"cmd":"set_workspace_enabled","args":{"enabled":true}})",
                        R"({"cmd":"set_workspace_enabled","args":{}})",
                        R"({"cmd":"set_workspace_enabled","args":{"enabled":"yes"}})", R"({"cmd":"open_workspace"})"});
  ASSERT_EQ(answers.size(), 6u);
  EXPECT_EQ(answers[0], settings_error);
  EXPECT_EQ(answers[1], settings_error);
  EXPECT_TRUE(answers[2].starts_with(R"({"error":"invalid args `enabled` for command `set_workspace_enabled`)"))
      << answers[2];
  EXPECT_TRUE(answers[3].starts_with(R"({"error":"invalid args `enabled` for command `set_workspace_enabled`)"))
      << answers[3];
  EXPECT_EQ(answers[5], R"({"ok":null})");
  EXPECT_EQ(read(settings_file()), "\xEF\xBB\xBF{\"enabled\":true,\"files\":{}}");
}

TEST_F(WorkspaceCommands, SpecialFileInPlaceOfTheSettingsIsRefusedAtOnce) {
  if (platform::os_name() == "windows") GTEST_SKIP() << "a FIFO is a POSIX special file";
  fs::create_directories(settings_file().parent_path());
  ASSERT_EQ(run("/usr/bin/mkfifo", {"-m", "600", settings_file().string()}).status, 0);
  const std::string refused = R"({"error":"工作区配置路径是链接或特殊文件，无法安全替换。"})";
  EXPECT_EQ(calls({R"({"cmd":"workspace_info"})", R"({"cmd":"set_workspace_enabled","args":{"enabled":false}})"}),
            (std::vector<std::string>{refused, refused}));
  EXPECT_EQ(fs::symlink_status(settings_file()).type(), fs::file_type::fifo);
}

}  // namespace
}  // namespace rz::test
