// Configure, detect and restore through the headless harness: the real dispatcher, the real
// file system in a temporary home and the system's credential store. On Linux each keyring
// test runs again inside a keyring of its own, so tests running side by side never share the
// backup key; on Windows the Credential Manager is that of the run's throwaway wine prefix,
// where end-to-end tests run one at a time.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>

#include "config/storage/backup.h"
#include "core/base64.h"
#include "core/json.h"
#include "platform/system_info.h"
#include "platform/system_ports.h"
#include "support/app_fixture.h"
#include "support/file_state.h"
#include "support/keyring.h"
#include "support/run.h"
#include "support/temp_dir.h"

namespace rz::test {
namespace {

namespace fs = std::filesystem;
using Opt = std::optional<std::string>;

constexpr const char* ENV_WARNING_MESSAGE = "将清空并重建 env，移除其中的旧凭据、模型映射和其他变量。";

bool on_windows() { return platform::os_name() == "windows"; }

class ConfigCommands : public ::testing::Test {
 protected:
  fs::path claude_dir() const { return home.path() / "cfg" / "claude"; }
  fs::path codex_dir() const { return home.path() / "cfg" / "codex"; }
  fs::path workbuddy_dir() const { return home.path() / "cfg" / "workbuddy"; }
  fs::path backups() const { return home.path() / "data" / "Razozuz" / "config-backups"; }

  std::map<std::string, std::string> env() const {
    auto env = test::home_env(home.path());
    env["CLAUDE_CONFIG_DIR"] = claude_dir().string();
    env["CODEX_HOME"] = codex_dir().string();
    env["WORKBUDDY_CONFIG_DIR"] = workbuddy_dir().string();
    return env;
  }

  void clear_wine_read_only() const {
    for (const fs::path& dir : {claude_dir(), codex_dir(), workbuddy_dir(), backups()})
      test::undo_wine_read_only_in(dir);
  }

  // One command in a process of its own; its answer line as written, and as JSON.
  std::string call_line(const std::string& command, const Json& args) {
    auto result = run(invoke_path(), {command, args.dump()}, env());
    clear_wine_read_only();
    EXPECT_EQ(result.status, 0) << result.out;
    auto lines = result.lines();
    EXPECT_FALSE(lines.empty());
    return lines.empty() ? std::string() : lines.back();
  }
  Json call(const std::string& command, const Json& args) {
    auto line = call_line(command, args);
    return line.empty() ? Json() : Json::parse(line);
  }
  Json configure(const std::string& id, const std::string& site, const Json& key, bool confirmed) {
    return call("configure", {{"id", id}, {"site", site}, {"key", key}, {"confirmed", confirmed}});
  }
  // The configuration status that detect answers for `id`. A desktop application is detected
  // through a PowerShell script on Windows, which wine lacks: there Codex App's configuration
  // is read through Codex CLI (it is the same), and WorkBuddy's is not read (null).
  Json config_status(const std::string& id) {
    if (on_windows() && id == "workbuddy") return nullptr;
    return call("detect", {{"id", on_windows() && id == "codex-app" ? "codex" : id}})["ok"]["config"];
  }
  static bool detects_desktop_apps() { return !on_windows(); }
  static Json error(const std::string& message) { return {{"error", message}}; }
  static Json saved(const std::string& message) { return {{"ok", {{"message", message}}}}; }

  Opt read(const fs::path& path) const {
    if (!fs::exists(fs::symlink_status(path))) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  void write(const fs::path& path, const std::string& bytes) const {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }
  std::vector<fs::path> backup_files() const {
    std::vector<fs::path> files;
    if (fs::exists(backups()))
      for (const auto& entry : fs::directory_iterator(backups())) files.push_back(entry.path());
    return files;
  }
  // A file of the user's own: mode 0600 on Linux. Wine cannot read back the access list that
  // the Windows port sets (its own tests check the list as written), so nothing is read there.
  static void expect_owner_only(const fs::path& path) {
    if (on_windows()) return;
    std::error_code ec;
    const auto perms = fs::symlink_status(path, ec).permissions();
    EXPECT_FALSE(ec) << path;
    EXPECT_EQ(static_cast<unsigned>(perms & fs::perms::mask), 0600u) << path;
  }

  TempDir home;
};

TEST_F(ConfigCommands, DetectCarriesTheConfigurationOfTheFourTools) {
  const std::string status = R"({"site":null,"hasExisting":false,"canRestore":false,"conflict":null})";
  for (const char* id : {"claude", "codex", "codex-app", "workbuddy"}) {
    if (!detects_desktop_apps() && (std::string(id) == "codex-app" || std::string(id) == "workbuddy")) continue;
    std::string line = call_line("detect", {{"id", id}});
    Json answer = Json::parse(line);
    ASSERT_TRUE(answer.contains("ok")) << id << answer.dump();
    EXPECT_EQ(answer["ok"]["config"], Json::parse(status)) << id;
    // The status keeps its own member order inside the byte-ordered answer.
    EXPECT_NE(line.find("\"config\":" + status), std::string::npos) << line;
  }
  write(claude_dir() / "settings.json", "{\"env\": {\"FOO\": \"1\"}}");
  Json claude = call("detect", {{"id", "claude"}})["ok"];
  EXPECT_EQ(claude["config"]["conflict"], ENV_WARNING_MESSAGE);
  EXPECT_EQ(claude["config"]["hasExisting"], true);

  write(claude_dir() / "settings.json", "{\"env\": ");
  claude = call("detect", {{"id", "claude"}})["ok"];
  EXPECT_FALSE(claude.contains("config"));
  EXPECT_EQ(claude["configError"], "现有 JSON 配置格式异常或包含重复字段。请检查后再试，未覆盖原文件。");
  // Other apps have no configuration member.
  Json node = call("detect", {{"id", "node"}});
  if (node.contains("ok")) {
    EXPECT_FALSE(node["ok"].contains("config"));
  }
}

// Two of our processes configuring the same tool at once take turns: both are saved, no write
// is lost (the file holds the later key), and the backup restores the earlier one's state.
TEST_F(ConfigCommands, TwoProcessesConfiguringAtOnceTakeTurns) {
  IN_PRIVATE_KEYRING();
  const std::string big = "{\n  \"padding\": \"" + std::string(3 << 20, 'x') + "\"\n}\n";
  const fs::path settings = claude_dir() / "settings.json";
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    write(settings, big);
    auto first = std::async(std::launch::async, [&] { return configure("claude", "razozuz", "sk-first", true); });
    auto second = std::async(std::launch::async, [&] { return configure("claude", "razozuz", "sk-second", true); });
    EXPECT_EQ(first.get(), saved("配置已保存，重新打开应用即可生效。"));
    EXPECT_EQ(second.get(), saved("配置已保存，重新打开应用即可生效。"));
    const std::string after = read(settings).value_or("");
    const bool first_last = after.find("sk-first") != std::string::npos;
    ASSERT_NE(first_last, after.find("sk-second") != std::string::npos);
    EXPECT_EQ(call("restore", {{"id", "claude"}}), Json::parse(R"({"ok":null})"));
    const std::string restored = read(settings).value_or("");
    EXPECT_NE(restored.find(first_last ? "sk-second" : "sk-first"), std::string::npos);
    EXPECT_NE(restored.find("padding"), std::string::npos);
    fs::remove(settings);
  }
}

TEST_F(ConfigCommands, ClaudeConfigureDetectRestore) {
  IN_PRIVATE_KEYRING();
  const std::string prefix =
      "// my settings\n{\n  \"permissions\": {\"allow\": [\"Bash(ls:*)\"]}, /* keep */\n"
      "  \"hooks\": {\"Stop\": [{\"hooks\": []}]},\n  \"env\": ";
  const std::string suffix = ",\n  \"model\": \"opus\"\n}\n";
  const std::string original = prefix + "{\"ANTHROPIC_AUTH_TOKEN\": \"sk-old\", \"FOO\": \"1\"}" + suffix;
  const fs::path settings = claude_dir() / "settings.json";
  write(settings, original);

  EXPECT_EQ(configure("claude", "razozuz", "sk-e2e", false), error(ENV_WARNING_MESSAGE));
  EXPECT_EQ(read(settings), Opt(original));
  EXPECT_TRUE(backup_files().empty());

  EXPECT_EQ(configure("claude", "razozuz", "sk-e2e", true), saved("配置已保存，重新打开应用即可生效。"));
  const std::string now = read(settings).value();
  EXPECT_TRUE(now.starts_with(prefix) && now.ends_with(suffix)) << now;
  EXPECT_NE(now.find("sk-e2e"), std::string::npos);
  EXPECT_EQ(now.find("FOO"), std::string::npos);
  expect_owner_only(settings);
  auto files = backup_files();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].filename().string().size(), 74u + 4u);
  const std::string backup = read(files[0]).value();
  EXPECT_TRUE(base64_decode(backup).has_value()) << backup;
  EXPECT_EQ(backup.find("sk-old"), std::string::npos);
  expect_owner_only(files[0]);

  Json config = call("detect", {{"id", "claude"}})["ok"]["config"];
  EXPECT_EQ(config["site"], "razozuz");
  EXPECT_EQ(config["canRestore"], true);
  EXPECT_EQ(config["hasExisting"], true);

  EXPECT_EQ(call("restore", {{"id", "claude"}}), Json::parse(R"({"ok":null})"));
  EXPECT_EQ(read(settings), Opt(original));
  EXPECT_TRUE(backup_files().empty());
  EXPECT_EQ(call("restore", {{"id", "claude"}}), error("没有可恢复的配置备份。"));
  EXPECT_EQ(call("detect", {{"id", "claude"}})["ok"]["config"]["canRestore"], false);
}

TEST_F(ConfigCommands, AFileEditedAfterConfigureIsNotOverwritten) {
  IN_PRIVATE_KEYRING();
  const fs::path settings = claude_dir() / "settings.json";
  ASSERT_EQ(configure("claude", "ent", "sk-e2e", false), saved("配置已保存，重新打开应用即可生效。"));
  write(settings, "{\"edited\": true}");
  EXPECT_EQ(call("restore", {{"id", "claude"}}), error("配置已被其他程序改动。为保护新设置，已停止覆盖。"));
  EXPECT_EQ(read(settings), Opt("{\"edited\": true}"));
  EXPECT_EQ(backup_files().size(), 1u);
}

TEST_F(ConfigCommands, CodexNeverWarnsAndRestoresBothFiles) {
  IN_PRIVATE_KEYRING();
  const std::string toml = "# mine\nmodel = \"o3\"\n\n[profiles.fast]\nmodel = \"mini\"\n";
  const std::string auth = "{\"OPENAI_API_KEY\": \"sk-old\", \"tokens\": null}\n";
  write(codex_dir() / "config.toml", toml);
  write(codex_dir() / "auth.json", auth);
  EXPECT_EQ(configure("codex", "ent", "sk-e2e", false), saved("配置已保存。"));
  EXPECT_NE(read(codex_dir() / "config.toml"), Opt(toml));
  EXPECT_NE(read(codex_dir() / "auth.json")->find("sk-e2e"), std::string::npos);
  EXPECT_EQ(config_status("codex-app")["site"], "ent");
  EXPECT_EQ(configure("codex-app", "razozuz", "sk-e2e-2", false), saved("配置已保存。"));
  EXPECT_EQ(backup_files().size(), 1u);
  // The backup holds the state before the latest write; two restores are not needed.
  const Opt between_auth = read(codex_dir() / "auth.json");
  EXPECT_EQ(call("restore", {{"id", "codex-app"}}), Json::parse(R"({"ok":null})"));
  EXPECT_NE(read(codex_dir() / "auth.json"), between_auth);
  EXPECT_NE(read(codex_dir() / "auth.json")->find("sk-e2e"), std::string::npos);
  EXPECT_EQ(call("restore", {{"id", "codex"}}), error("没有可恢复的配置备份。"));
}

TEST_F(ConfigCommands, CodexRestoreGivesBackTheOriginalFiles) {
  IN_PRIVATE_KEYRING();
  const std::string toml = "# mine\nmodel = \"o3\"\n";
  write(codex_dir() / "config.toml", toml);
  EXPECT_EQ(configure("codex", "razozuz", "sk-e2e", false), saved("配置已保存。"));
  ASSERT_TRUE(read(codex_dir() / "auth.json"));
  EXPECT_EQ(call("restore", {{"id", "codex"}}), Json::parse(R"({"ok":null})"));
  EXPECT_EQ(read(codex_dir() / "config.toml"), Opt(toml));
  EXPECT_FALSE(read(codex_dir() / "auth.json"));
}

TEST_F(ConfigCommands, WorkBuddyWarnsOnceItsOwnEntryExists) {
  IN_PRIVATE_KEYRING();
  const std::string models = "{\"models\": [{\"id\": \"mine\", \"url\": \"https://x.test\"}]}\n";
  write(workbuddy_dir() / "models.json", models);
  EXPECT_EQ(configure("workbuddy", "razozuz", "sk-e2e", false), saved("配置已保存。"));
  if (detects_desktop_apps()) {
    EXPECT_EQ(config_status("workbuddy")["workbuddyModel"], "gpt-6.2-sol");
  }
  EXPECT_EQ(configure("workbuddy", "ent", "sk-e2e", false),
            error("将更新 Razozuz 添加的 WorkBuddy 模型和密钥，保留其他模型。"));
  EXPECT_EQ(call("restore", {{"id", "workbuddy"}}), Json::parse(R"({"ok":null})"));
  EXPECT_EQ(read(workbuddy_dir() / "models.json"), Opt(models));
}

// The same road for each tool: configure over the user's own files, detect, restore, restore
// again, and a restore refused after the user edited a written file.
TEST_F(ConfigCommands, EveryToolConfiguresDetectsAndRestores) {
  IN_PRIVATE_KEYRING();
  struct Case {
    std::string id, site, saved;
    std::vector<std::pair<fs::path, std::string>> files;  // the user's files before
    std::string kept;                                     // a piece of the first file that the write must keep
    Opt first_warning;                                    // the warning of the first unconfirmed configure
    Opt second_warning;                                   // the warning once the program's own settings are there
  };
  const Case cases[] = {
      {"claude",
       "razozuz",
       "配置已保存，重新打开应用即可生效。",
       {{claude_dir() / "settings.json",
         "{\n  // mine\n  \"permissions\": {\"deny\": [\"Read(.env)\"]},\n  \"env\": {\"FOO\": \"1\"}\n}\n"}},
       "  // mine\n  \"permissions\": {\"deny\": [\"Read(.env)\"]},\n  \"env\": ",
       Opt(ENV_WARNING_MESSAGE),
       Opt(ENV_WARNING_MESSAGE)},
      {"codex-app",
       "ent",
       "配置已保存。",
       {{codex_dir() / "config.toml",
         "# mine\nmodel = \"o3\"\n\n[projects.\"/home/u/src\"]\ntrust_level = \"trusted\"\n"},
        {codex_dir() / "auth.json", "{\"OPENAI_API_KEY\": \"sk-old\"}\n"}},
       "[projects.\"/home/u/src\"]\ntrust_level = \"trusted\"\n",
       std::nullopt,
       std::nullopt},
      {"workbuddy",
       "razozuz",
       "配置已保存。",
       {{workbuddy_dir() / "models.json", "{\"models\": [{\"id\": \"mine\", \"url\": \"https://x.test\"}]}\n"}},
       "{\"id\": \"mine\", \"url\": \"https://x.test\"}",
       std::nullopt,
       Opt("将更新 Razozuz 添加的 WorkBuddy 模型和密钥，保留其他模型。")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    for (const auto& [path, text] : c.files) write(path, text);

    if (c.first_warning) {
      EXPECT_EQ(configure(c.id, c.site, "sk-e2e", false), error(*c.first_warning));
      EXPECT_TRUE(backup_files().empty());
    }
    EXPECT_EQ(configure(c.id, c.site, "sk-e2e", c.first_warning.has_value()), saved(c.saved));
    EXPECT_NE(read(c.files[0].first).value_or("").find(c.kept), std::string::npos) << *read(c.files[0].first);
    for (const auto& [path, text] : c.files) {
      EXPECT_NE(read(path), Opt(text)) << path;
      expect_owner_only(path);
    }
    auto files = backup_files();
    ASSERT_EQ(files.size(), 1u);
    const std::string backup = read(files[0]).value();
    EXPECT_EQ(backup.find_first_of("\r\n "), std::string::npos);
    ASSERT_TRUE(base64_decode(backup).has_value()) << backup;
    EXPECT_GE(base64_decode(backup)->size(), 28u);
    EXPECT_EQ(backup.find("sk-old"), std::string::npos);
    expect_owner_only(files[0]);

    if (Json config = config_status(c.id); !config.is_null()) {
      EXPECT_EQ(config["site"], c.site);
      EXPECT_EQ(config["hasExisting"], true);
      EXPECT_EQ(config["canRestore"], true);
      EXPECT_EQ(config["conflict"], c.second_warning ? Json(*c.second_warning) : Json(nullptr));
    }
    if (c.second_warning) {
      EXPECT_EQ(configure(c.id, c.site, "sk-e2e-2", false), error(*c.second_warning));
    } else {
      // Codex never warns; the same request again changes nothing, the backup included.
      EXPECT_EQ(configure(c.id, c.site, "sk-e2e", false), saved(c.saved));
      EXPECT_EQ(read(files[0]), Opt(backup));
    }

    // Restoring gives back the user's bytes; the backup goes; a second restore has nothing.
    EXPECT_EQ(call("restore", {{"id", c.id}}), Json::parse(R"({"ok":null})"));
    for (const auto& [path, text] : c.files) EXPECT_EQ(read(path), Opt(text)) << path;
    EXPECT_TRUE(backup_files().empty());
    EXPECT_EQ(call("restore", {{"id", c.id}}), error("没有可恢复的配置备份。"));
    if (Json config = config_status(c.id); !config.is_null()) {
      EXPECT_EQ(config["canRestore"], false);
    }

    // A file edited after the write is never overwritten by a restore.
    ASSERT_EQ(configure(c.id, c.site, "sk-e2e", true), saved(c.saved));
    const std::string edited =
        c.files[0].first.extension() == ".toml" ? "model = \"edited\"\n" : "{\"edited\": true}\n";
    write(c.files[0].first, edited);
    EXPECT_EQ(call("restore", {{"id", c.id}}), error("配置已被其他程序改动。为保护新设置，已停止覆盖。"));
    EXPECT_EQ(read(c.files[0].first), Opt(edited));
    EXPECT_EQ(backup_files().size(), 1u);
    fs::remove_all(backups());
  }
}

TEST_F(ConfigCommands, ADeletedKeyOrATamperedBackupWritesNothing) {
  IN_PRIVATE_KEYRING();
  const fs::path settings = claude_dir() / "settings.json";
  ASSERT_EQ(configure("claude", "razozuz", "sk-e2e", false), saved("配置已保存，重新打开应用即可生效。"));
  ASSERT_EQ(configure("workbuddy", "razozuz", "sk-e2e", false), saved("配置已保存。"));
  const Opt written = read(settings);
  auto files = backup_files();
  ASSERT_EQ(files.size(), 2u);
  const fs::path claude_backup = files[0].filename().string().starts_with("v1-Claude-") ? files[0] : files[1];
  const fs::path workbuddy_backup = claude_backup == files[0] ? files[1] : files[0];
  const std::string backup = read(claude_backup).value();

  std::string changed = backup;
  changed[10] = changed[10] == 'A' ? 'B' : 'A';
  const std::string invalid = "无法验证配置备份，请确认备份完整且系统凭据库可用。";
  write(claude_backup, changed);
  EXPECT_EQ(call("restore", {{"id", "claude"}}), error(invalid));
  write(claude_backup, read(workbuddy_backup).value());
  EXPECT_EQ(call("restore", {{"id", "claude"}}), error(invalid));
  EXPECT_EQ(read(settings), written);
  write(claude_backup, backup);

  platform::NativeCredentialStore store(platform::CREDENTIAL_SERVICE);
  ASSERT_TRUE(store.remove(config::BACKUP_KEY_ENTRY).value());
  const std::string no_key = "无法访问系统凭据库中的备份密钥，请解锁凭据库后重试。";
  EXPECT_EQ(configure("claude", "ent", "sk-e2e-2", true), error(no_key));
  EXPECT_EQ(call("restore", {{"id", "claude"}}), error(no_key));
  EXPECT_EQ(read(settings), written);
  EXPECT_EQ(read(claude_backup), Opt(backup));
  EXPECT_FALSE(store.read(config::BACKUP_KEY_ENTRY).value());
}

// A configure or a restore killed part-way (kill -9 of the program at several moments after
// its first temporary file appeared) may leave that temporary file beside the target: a full
// copy of what it was writing, the API key included. The next write into the folder takes it
// away, and so does the next start of the program; the tool's file is whole all the while.
TEST_F(ConfigCommands, TemporaryFilesOfAKilledWriteAreTakenAway) {
  IN_PRIVATE_KEYRING();
  using Clock = std::chrono::steady_clock;
  const fs::path settings = claude_dir() / "settings.json";
  const std::string original = "{\n  \"padding\": \"" + std::string(9 << 19, 'x') + "\"\n}\n";
  auto temporaries = [&] {
    std::vector<std::string> names;
    for (const fs::path& dir : {claude_dir(), backups()}) {
      std::error_code ec;
      for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().filename().string().starts_with(".tmp")) names.push_back(it->path().filename().string());
      }
    }
    return names;
  };
  auto whole = [&] {
    const std::string now = read(settings).value_or("");
    return now == original || (now.find("sk-killed") != std::string::npos && now.find(original.substr(0, 40)) == 0);
  };
  const Json configure_args = {{"id", "claude"}, {"site", "razozuz"}, {"key", "sk-killed"}, {"confirmed", true}};
  int left = 0;
  for (int round = 0; round < 16; ++round) {
    SCOPED_TRACE(round);
    const bool restoring = round % 2 == 1;
    const bool startup_sweep = round % 4 >= 2;
    const auto delay = std::chrono::milliseconds(round / 4 * 3);
    fs::remove_all(claude_dir());
    fs::remove_all(backups());
    write(settings, original);
    if (restoring) {
      ASSERT_EQ(call("configure", configure_args), saved("配置已保存，重新打开应用即可生效。"));
    }

    std::optional<Clock::time_point> first;
    const Json args = restoring ? Json{{"id", "claude"}} : configure_args;
    const bool killed = run_until_killed(invoke_path(), {restoring ? "restore" : "configure", args.dump()}, env(), [&] {
      if (!first && !temporaries().empty()) first = Clock::now();
      return first && Clock::now() - *first >= delay;
    });
    clear_wine_read_only();
    EXPECT_TRUE(whole());
    if (!killed) {
      EXPECT_EQ(temporaries(), std::vector<std::string>{});
      continue;
    }
    if (!temporaries().empty()) ++left;

    if (startup_sweep) {
      // The program's start-up in this process (the harness ends without waiting for its
      // background jobs), on this home; the application ends once its jobs are done.
      AppFixture program;
      program.ports.folders.profile_dir = home.path();
      program.ports.folders.local_app_data_dir = home.path() / "data";
      for (const auto& [name, value] : env()) program.ports.env.vars[name] = value;
      program.handle();
    } else {
      EXPECT_EQ(call("configure", configure_args), saved("配置已保存，重新打开应用即可生效。"));
    }
    EXPECT_EQ(temporaries(), std::vector<std::string>{});
    EXPECT_TRUE(whole());
  }
  EXPECT_GT(left, 0) << "no kill landed while a temporary file was there";
}

}  // namespace
}  // namespace rz::test
