// A user whose folders are named in Chinese with a space ("小王 Li"), as local Windows accounts
// of the people the program is for often are. Every headless job goes through razozuz-invoke
// with the same answers on Linux and on Windows, and its bytes land in the profile's own files:
// nothing is made beside the profile. Under wine the whole run is a user of that name as well,
// so the temporary folder itself already lies below C:\users\小王 Li.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "core/json.h"
#include "platform/path_text.h"
#include "platform/system_info.h"
#include "platform/system_ports.h"
#include "support/file_state.h"
#include "support/https_server.h"
#include "support/keyring.h"
#include "support/npm_installs.h"
#include "support/run.h"
#include "support/temp_dir.h"

namespace rz::test {
namespace {

namespace fs = std::filesystem;
using Opt = std::optional<std::string>;
using Lines = std::vector<std::string>;

const bool WINDOWS = platform::os_name() == "windows";
const std::string OK = R"({"ok":null})";
const std::string SAVED_CLAUDE = R"({"ok":{"message":"配置已保存，重新打开应用即可生效。"}})";
const std::string SAVED = R"({"ok":{"message":"配置已保存。"}})";

std::string text(const fs::path& path) { return platform::utf8_from_path(path); }
std::string quoted(const fs::path& path) { return Json(text(path)).dump(); }

Reply json_reply(int status, std::string body) {
  return Reply::text(status, std::move(body), {{"Content-Type", "application/json"}});
}

class ChineseProfile : public ::testing::Test {
 protected:
  ChineseProfile() { fs::create_directories(own); }

  // The profile's files, read through the program's own file port (which takes paths of any
  // length on Windows); none when absent.
  Opt read(const fs::path& path) const {
    platform::NativeSecureFs files;
    auto content = files.read_file(path);
    return content ? *content : Opt();
  }
  void write(const fs::path& path, const std::string& bytes) const {
    platform::NativeSecureFs files;
    ASSERT_TRUE(files.replace_file(path, bytes, platform::FileMode::Default));
  }

  std::map<std::string, std::string> env() const {
    auto vars = home_env(home);
    for (const char* variable : {"CLAUDE_CONFIG_DIR", "CODEX_HOME", "WORKBUDDY_CONFIG_DIR"}) vars[variable] = "";
    return vars;
  }

  // The calls in one process, from a script in the profile (a file named in Chinese too); one
  // line per call and per opened folder.
  Lines calls(const Lines& lines, const std::map<std::string, std::string>& more = {}) {
    std::string script;
    for (const auto& line : lines) script += line + "\n";
    const fs::path file = own / platform::path_from_utf8("调用 脚本.jsonl");
    write(file, script);
    auto vars = env();
    for (const auto& [name, value] : more) vars[name] = value;
    auto result = run(invoke_path(), {"--script", text(file)}, vars);
    EXPECT_EQ(result.status, 0) << result.out;
    for (const fs::path& dir : {home / ".claude", home / ".codex", home / ".workbuddy", backups()})
      undo_wine_read_only_in(dir);
    return result.lines();
  }

  fs::path backups() const { return home / "data" / "Razozuz" / "config-backups"; }

  // Nothing stands beside the profile: everything the program made is inside it.
  void expect_nothing_beside_the_profile() const {
    for (const auto& entry : fs::directory_iterator(dir.path()))
      EXPECT_EQ(entry.path(), home) << "made beside the profile";
  }

  TempDir dir;
  const fs::path home = dir.path() / platform::path_from_utf8("小王 Li");
  // The test's own files (scripts, a CA certificate), inside the profile too.
  const fs::path own = home / platform::path_from_utf8("测试");
};

std::string configure(const char* id, const char* site, const char* key) {
  return Json({{"cmd", "configure"},
               {"args",
                {{"id", id},
                 {"site", site},
                 {"key", key},
                 {"baseUrl", nullptr},
                 {"model", nullptr},
                 {"confirmed", true}}}})
      .dump();
}
std::string call(const char* command, const Json& args) { return Json({{"cmd", command}, {"args", args}}).dump(); }

// Key mode writes each tool's files in the profile's default folders, keeping what was there,
// and the restore puts them back byte for byte.
TEST_F(ChineseProfile, KeyModeConfigureAndRestoreOfEveryTool) {
  IN_PRIVATE_KEYRING();
  const std::string settings = "{\n  \"model\": \"opus\"\n}\n";
  const std::string toml = "model = \"o3\"\n";
  write(home / ".claude" / "settings.json", settings);
  write(home / ".codex" / "config.toml", toml);

  EXPECT_EQ(calls({configure("claude", "razozuz", "sk-zh"), configure("codex", "razozuz", "sk-zh"),
                   configure("workbuddy", "razozuz", "sk-zh")}),
            (Lines{SAVED_CLAUDE, SAVED, SAVED}));
  const Opt claude = read(home / ".claude" / "settings.json");
  ASSERT_TRUE(claude);
  EXPECT_NE(claude->find("\"model\": \"opus\""), std::string::npos) << *claude;
  EXPECT_NE(claude->find("sk-zh"), std::string::npos) << *claude;
  EXPECT_NE(read(home / ".codex" / "config.toml").value_or("").find("model = \"o3\""), std::string::npos);
  EXPECT_NE(read(home / ".codex" / "auth.json").value_or("").find("sk-zh"), std::string::npos);
  EXPECT_NE(read(home / ".workbuddy" / "models.json").value_or("").find("sk-zh"), std::string::npos);
  EXPECT_EQ(std::distance(fs::directory_iterator(backups()), fs::directory_iterator()), 3);
  expect_nothing_beside_the_profile();

  EXPECT_EQ(calls({call("restore", {{"id", "claude"}}), call("restore", {{"id", "codex"}}),
                   call("restore", {{"id", "workbuddy"}})}),
            (Lines{OK, OK, OK}));
  EXPECT_EQ(read(home / ".claude" / "settings.json"), Opt(settings));
  EXPECT_EQ(read(home / ".codex" / "config.toml"), Opt(toml));
  EXPECT_EQ(read(home / ".codex" / "auth.json"), std::nullopt);
  EXPECT_EQ(read(home / ".workbuddy" / "models.json"), std::nullopt);
  expect_nothing_beside_the_profile();
}

// The configuration folder variables name folders with Chinese names, and one more than 300
// characters deep (the Windows port hands such paths over in the extended form).
TEST_F(ChineseProfile, FoldersNamedByTheVariablesAndAVeryDeepOne) {
  IN_PRIVATE_KEYRING();
  const fs::path claude = home / platform::path_from_utf8("配置 目录") / "claude";
  fs::path deep = home;
  while (text(deep).size() < 320) deep /= platform::path_from_utf8("很深的文件夹 folder");
  const std::map<std::string, std::string> folders = {{"CLAUDE_CONFIG_DIR", text(claude)}, {"CODEX_HOME", text(deep)}};
  ASSERT_GT(text(deep / "config.toml").size(), 300u);

  EXPECT_EQ(calls({configure("claude", "ent", "sk-deep"), configure("codex", "ent", "sk-deep")}, folders),
            (Lines{SAVED_CLAUDE, SAVED}));
  EXPECT_NE(read(claude / "settings.json").value_or("").find("sk-deep"), std::string::npos);
  EXPECT_NE(read(deep / "auth.json").value_or("").find("sk-deep"), std::string::npos);
  EXPECT_FALSE(fs::exists(home / ".claude"));
  EXPECT_FALSE(fs::exists(home / ".codex"));
  expect_nothing_beside_the_profile();

  undo_wine_read_only(claude / "settings.json");
  undo_wine_read_only_in(deep);
  EXPECT_EQ(calls({call("restore", {{"id", "claude"}}), call("restore", {{"id", "codex"}})}, folders), (Lines{OK, OK}));
  EXPECT_EQ(read(claude / "settings.json"), std::nullopt);
  EXPECT_EQ(read(deep / "config.toml"), std::nullopt);
}

// Account mode against the service, whose certificate authority lies in a folder named in
// Chinese (RAZOZUZ_CA_FILE).
TEST_F(ChineseProfile, AccountModeWithTheCaInAFolderNamedInChinese) {
  IN_PRIVATE_KEYRING();
  HttpsServer server(
      [](const HttpRequest& r) {
        const std::string at = r.method + " " + r.target;
        if (at == "POST /api/auth/login")
          return json_reply(200, R"({"token":"tok-1","user":{"id":7,"nickname":"小王"}})");
        if (at == "GET /api/user") return json_reply(200, R"({"user":{"id":7,"nickname":"小王"}})");
        if (at == "POST /api/keys") return json_reply(201, R"({"data":{"id":101,"key":"sk-issued-101"}})");
        return Reply::text(404, "unscripted");
      },
      {.tls = true, .names = {"www.razozuz.com", "api.razozuz.com", "ent.razozuz.com"}});
  const fs::path ca = own / platform::path_from_utf8("证书 文件") / "ca.pem";
  write(ca, read(server.ca_file()).value());
  auto vars = server.environment({"www.razozuz.com:443", "api.razozuz.com:443", "ent.razozuz.com:443"});
  vars["RAZOZUZ_CA_FILE"] = text(ca);

  EXPECT_EQ(calls({call("login", {{"phone", "13800000000"}, {"password", "pw"}}),
                   call("configure", {{"id", "claude"}, {"site", "razozuz"}, {"confirmed", true}})},
                  vars),
            (Lines{R"({"ok":{"id":7,"name":"小王"}})", SAVED_CLAUDE}));
  EXPECT_NE(read(home / ".claude" / "settings.json").value_or("").find("sk-issued-101"), std::string::npos);
  expect_nothing_beside_the_profile();
}

TEST_F(ChineseProfile, WorkspaceCommands) {
  const fs::path folder = home / "Documents" / "Razozuz";
  EXPECT_EQ(calls({R"({"cmd":"workspace_info"})", R"({"cmd":"set_workspace_enabled","args":{"enabled":true}})",
                   R"({"cmd":"open_workspace"})", R"({"cmd":"workspace_info"})"}),
            (Lines{R"({"ok":{"path":)" + quoted(folder) + R"(,"enabled":true}})", OK,
                   R"({"openPath":)" + quoted(folder) + "}", OK,
                   R"({"ok":{"path":)" + quoted(folder) + R"(,"enabled":true}})"}));
  EXPECT_TRUE(fs::is_directory(folder));
  expect_nothing_beside_the_profile();
}

// `launch` hands a project folder named in Chinese, and the workspace, to the terminal (Linux)
// or to Windows PowerShell: a stand-in that writes down what it was given.
TEST_F(ChineseProfile, LaunchOfAFolderNamedInChinese) {
  const fs::path node = install_node(home / "nodejs");
  install_npm_package(user_npm_prefix(home), "@anthropic-ai/claude-code", "claude", "2.1.0 (Claude Code)");
  const fs::path project = home / platform::path_from_utf8("项目 一");
  fs::create_directories(project);
  const fs::path record = own / "record.txt";
  const fs::path recorder = build_dir() / "tests" / ("razozuz-test-recorder" RAZOZUZ_EXE_SUFFIX);
  std::map<std::string, std::string> vars = {{"PATH", path_value({node})}, {"RAZOZUZ_RECORD_FILE", text(record)}};
  if (WINDOWS) {
    // The program starts %SystemRoot%\System32\WindowsPowerShell\v1.0\powershell.exe.
    const fs::path root = home / "Windows";
    const fs::path v1 = root / "System32" / "WindowsPowerShell" / "v1.0";
    fs::create_directories(v1);
    fs::copy_file(recorder, v1 / "powershell.exe");
    vars["SystemRoot"] = text(root);
  } else {
    vars["TERMINAL"] = text(recorder);
  }
  auto recorded = [&]() -> std::string {
    for (int i = 0; i < 200 && !fs::exists(record); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::string got = read(record).value_or("");
    fs::remove(record);
    return got;
  };

  // On Windows the stand-in cannot be read: the test runs the program in a job that ends what it
  // started when it ends, and wine hands every process its own SystemRoot whatever the starter
  // set (so wine's own powershell.exe starts, which does nothing). There the answers and the
  // workspace's files are checked.
  const bool stand_in = !WINDOWS;
  EXPECT_EQ(calls({call("launch", {{"id", "claude"}, {"directory", text(project)}, {"workspace", false}})}, vars),
            Lines{OK});
  EXPECT_TRUE(!stand_in || recorded().starts_with("dir=" + text(project) + "\n"));
  EXPECT_EQ(calls({call("launch", {{"id", "claude"}, {"directory", nullptr}, {"workspace", true}})}, vars), Lines{OK});
  const fs::path workspace = home / "Documents" / "Razozuz";
  EXPECT_TRUE(!stand_in || recorded().starts_with("dir=" + text(workspace) + "\n"));
  EXPECT_TRUE(read(workspace / "CLAUDE.md"));
  // A folder that is not there is refused as before.
  EXPECT_EQ(calls({call("launch", {{"id", "claude"}, {"directory", text(home / "没有")}, {"workspace", false}})}, vars),
            Lines{R"({"error":"该目录无法访问。"})"});
  expect_nothing_beside_the_profile();
}

}  // namespace
}  // namespace rz::test
