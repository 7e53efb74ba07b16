// `detect` of the command-line tools and Node.js through the headless harness, with installs
// laid out in a temporary home as npm and the Node.js installer lay them out on this system
// (support/npm_installs.h). The answers are the same on Linux and Windows but for the paths.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "core/json.h"
#include "platform/path_text.h"
#include "support/npm_installs.h"
#include "support/run.h"
#include "support/temp_dir.h"

namespace rz::test {
namespace {

namespace fs = std::filesystem;
using Text = std::optional<std::string>;

const char* const CLAUDE = "@anthropic-ai/claude-code";
const char* const CODEX = "@openai/codex";

struct World {
  TempDir dir;
  fs::path home = dir.path() / platform::path_from_utf8("小王 Li");
  fs::path user_prefix = user_npm_prefix(home);
  std::vector<fs::path> path;  // the PATH the program is started with
  fs::path node;               // the Node.js program, once installed
  std::map<std::string, fs::path> commands;

  World() { fs::create_directories(home); }

  void install_node_on_path() {
    const fs::path dir = install_node(this->dir.path() / "nodejs");
    path.push_back(dir);
    node = dir / ("node" RAZOZUZ_EXE_SUFFIX);
  }

  // The detect answers of claude, codex and node, in one process, without the configuration.
  std::vector<Json> detect() {
    std::string script;
    for (const char* id : {"claude", "codex", "node"})
      script += R"({"cmd":"detect","args":{"id":")" + std::string(id) + "\"}}\n";
    auto file = dir.write("calls.jsonl", script);
    auto env = home_env(home);
    env["PATH"] = path_value(path);
    auto result = run(invoke_path(), {"--script", file.string()}, env);
    EXPECT_EQ(result.status, 0);
    std::vector<Json> answers;
    for (const auto& line : result.lines()) {
      Json answer = Json::parse(line);
      if (answer.contains("ok")) answer["ok"].erase("config");
      answers.push_back(std::move(answer));
    }
    return answers;
  }
};

struct Status {
  Text version;
  std::string source = "none";
  Text warning;
  Text npm_version;
  bool can_install = true;
  std::optional<fs::path> path;
  bool needs_path = false;

  Json answer() const {
    auto text = [](const Text& s) { return s ? Json(*s) : Json(nullptr); };
    return {{"ok",
             {{"canInstall", can_install},
              {"needsPath", needs_path},
              {"npmVersion", text(npm_version)},
              {"path", path ? Json(path->string()) : Json(nullptr)},
              {"source", source},
              {"version", text(version)},
              {"warning", text(warning)}}}};
  }
};

const std::string ADD_TO_PATH = "请将用户命令目录加入 PATH，再打开新的终端。";
const std::string SEVERAL = "检测到多处安装，请先确认终端使用的版本。";
const std::string NO_VERSION = "找到命令但无法读取版本，请检查安装是否完整。";
const std::string OTHER_SOURCE = "已有其他来源的安装，请通过原渠道更新。";

Status node_status(const World& w) {
  return {FIXTURE_NODE_VERSION, "native", std::nullopt, FIXTURE_NPM_VERSION, true, w.node, false};
}

TEST(DetectCommand, FindsInstallsInTheSystemsLayout) {
  struct Case {
    const char* name;
    std::function<void(World&)> install;
    std::function<std::vector<Status>(const World&)> expected;  // claude, codex, node
  };
  const std::vector<Case> cases = {
      {"nothing installed", [](World&) {}, [](const World&) { return std::vector<Status>(3); }},
      {"Node.js on PATH, Claude Code in the user's prefix only",
       [](World& w) {
         w.install_node_on_path();
         w.commands["claude"] = install_npm_package(w.user_prefix, CLAUDE, "claude", "2.1.0 (Claude Code)");
       },
       [](const World& w) {
         return std::vector<Status>{
             {"2.1.0", "npm", ADD_TO_PATH, std::nullopt, true, w.commands.at("claude"), true}, {}, node_status(w)};
       }},
      {"the user's prefix on PATH",
       [](World& w) {
         w.install_node_on_path();
         w.commands["codex"] = install_npm_package(w.user_prefix, CODEX, "codex", "codex-cli 0.98.0");
         w.path.push_back(npm_command_dir(w.user_prefix));
       },
       [](const World& w) {
         return std::vector<Status>{
             {}, {"0.98.0", "npm", std::nullopt, std::nullopt, true, w.commands.at("codex"), false}, node_status(w)};
       }},
      {"Codex CLI in two prefixes: the one on PATH first, and no update",
       [](World& w) {
         w.install_node_on_path();
         install_npm_package(w.user_prefix, CODEX, "codex", "codex-cli 0.98.0");
         const fs::path other = w.dir.path() / "other-npm";
         w.commands["codex"] = install_npm_package(other, CODEX, "codex", "codex-cli 0.97.1");
         w.path.push_back(npm_command_dir(other));
       },
       [](const World& w) {
         return std::vector<Status>{
             {}, {"0.97.1", "npm", SEVERAL, std::nullopt, false, w.commands.at("codex"), false}, node_status(w)};
       }},
      {"Claude Code without Node.js",
       [](World& w) {
         w.commands["claude"] = install_npm_package(w.user_prefix, CLAUDE, "claude", "2.1.0 (Claude Code)");
         w.path.push_back(npm_command_dir(w.user_prefix));
       },
       [](const World& w) {
         return std::vector<Status>{
             {std::nullopt, "npm", NO_VERSION, std::nullopt, true, w.commands.at("claude"), false}, {}, {}};
       }},
      {"a Claude Code of another source on PATH",
       [](World& w) {
         // A program of its own (the stand-in answers --version with its own version).
         const fs::path bin = w.dir.path() / "tools";
         fs::create_directories(bin);
         w.install_node_on_path();
         w.commands["claude"] = bin / ("claude" RAZOZUZ_EXE_SUFFIX);
         fs::copy_file(w.node, w.commands["claude"]);
         w.path.insert(w.path.begin(), bin);
       },
       [](const World& w) {
         return std::vector<Status>{
             {FIXTURE_NODE_VERSION, "native", OTHER_SOURCE, std::nullopt, false, w.commands.at("claude"), false},
             {},
             node_status(w)};
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    World world;
    c.install(world);
    std::vector<Json> expected;
    for (const auto& s : c.expected(world)) expected.push_back(s.answer());
    EXPECT_EQ(world.detect(), expected);
  }
}

}  // namespace
}  // namespace rz::test
