// Installs Claude Code and Codex CLI for real, with the real npm and the npm registry, into a
// throwaway home, through the harness and the program's own start-up.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "core/json.h"
#include "support/run.h"
#include "support/temp_dir.h"

namespace rz::test {
namespace {

struct Home {
  TempDir dir;
  std::map<std::string, std::string> env() const {
    auto env = home_env(dir.path());
    env["npm_config_cache"] = (dir.path() / "npm-cache").string();
    env["PATH"] = "/usr/local/bin:/usr/bin:/bin";
    return env;
  }
};

// The value of the harness's last line, which must be {"ok":...}.
Json ok_value(const RunResult& result) {
  auto lines = result.lines();
  EXPECT_FALSE(lines.empty());
  if (lines.empty()) return nullptr;
  Json last = Json::parse(lines.back(), nullptr, false);
  EXPECT_TRUE(last.is_object() && last.contains("ok")) << result.out;
  return last.is_object() && last.contains("ok") ? last["ok"] : Json(nullptr);
}

std::string npm_view(const std::string& package) {
  auto result = run("/bin/sh", {"-c", "npm view " + package + " version"});
  std::string text = result.out;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

// The registry's latest version through the harness. The lookup makes one request, as the
// program does; a passing network hiccup on the shared registry is tried again here, so the
// test judges the answer rather than the day's network.
Json latest_from_registry(const Home& home, const std::string& id) {
  RunResult result;
  for (int attempt = 0; attempt < 4; ++attempt) {
    if (attempt > 0) std::this_thread::sleep_for(std::chrono::seconds(3));
    result = run(invoke_path(), {"latest", Json{{"id", id}, {"mirror", false}}.dump()}, home.env());
    if (result.out.find("无法获取最新版本") == std::string::npos) break;
  }
  return ok_value(result);
}

TEST(NpmInstall, InstallsDetectsAndReinstallsBothTools) {
  Home home;
  for (const auto& [id, package] : std::vector<std::pair<std::string, std::string>>{
           {"codex", "@openai/codex"}, {"claude", "@anthropic-ai/claude-code"}}) {
    SCOPED_TRACE(id);
    Json latest = latest_from_registry(home, id);
    ASSERT_TRUE(latest.is_string());
    EXPECT_EQ(latest.get<std::string>(), npm_view(package));

    auto install = run(invoke_path(), {"install", Json{{"id", id}, {"mirror", false}}.dump()}, home.env());
    ASSERT_EQ(ok_value(install), Json(nullptr)) << install.out;
    EXPECT_NE(install.out.find("CLI 安装完成，正在确认结果"), std::string::npos);

    Json status = ok_value(run(invoke_path(), {"detect", Json{{"id", id}}.dump()}, home.env()));
    EXPECT_EQ(status["source"], "npm");
    EXPECT_EQ(status["version"], latest);
    EXPECT_EQ(status["canInstall"], true);
    EXPECT_EQ(status["needsPath"], true);  // ~/.local/bin is not on this PATH

    // The same version again: npm runs and the whole swap happens again.
    auto again =
        run(invoke_path(), {"install", Json{{"id", id}, {"mirror", false}, {"version", latest}}.dump()}, home.env());
    ASSERT_EQ(ok_value(again), Json(nullptr)) << again.out;
    Json after = ok_value(run(invoke_path(), {"detect", Json{{"id", id}}.dump()}, home.env()));
    EXPECT_EQ(after["version"], latest);
  }
  // No staging folder is left behind.
  for (const auto& entry : std::filesystem::directory_iterator(home.dir.path() / ".local/lib/node_modules")) {
    EXPECT_NE(entry.path().filename().string().rfind(".razozuz-", 0), 0u) << entry.path();
  }
}

TEST(NpmInstall, FixPathMarksTheProfileOnceAndClearsTheWarning) {
  Home home;
  std::filesystem::create_directories(home.dir.path() / ".local/bin");
  home.dir.write(".profile", "# my profile\nexport EDITOR=vi\n");
  auto script = home.dir.write("calls.jsonl", "{\"cmd\":\"fix_path\"}\n{\"cmd\":\"fix_path\"}\n");
  auto result = run(invoke_path(), {"--script", script.string()}, home.env());
  EXPECT_EQ(result.lines(), (std::vector<std::string>{R"({"ok":null})", R"({"ok":null})"}));
  std::string profile = home.dir.read(".profile");
  EXPECT_EQ(profile.rfind("# my profile\nexport EDITOR=vi\n", 0), 0u);
  std::size_t first = profile.find("# >>> Razozuz");
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(profile.find("# >>> Razozuz", first + 1), std::string::npos);
  // A login shell reading the profile finds the folder on PATH.
  auto shell = run("/bin/sh", {"-c", ". \"$HOME/.profile\"; printf %s \"$PATH\""}, home.env());
  EXPECT_NE(shell.out.find((home.dir.path() / ".local/bin").string()), std::string::npos);
}

}  // namespace
}  // namespace rz::test
