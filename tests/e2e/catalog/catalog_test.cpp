// The catalog, website and preset commands through the headless harness: real start-up,
// dispatcher and argument reading.
#include <gtest/gtest.h>

#include "support/run.h"
#include "support/temp_dir.h"

namespace rz::test {
namespace {

std::map<std::string, std::string> isolated_home(const TempDir& home) { return home_env(home.path()); }

const std::string VISIBLE_APPS =
    R"([{"id":"codex-app","name":"Codex App","alias":"ChatGPT","icon":"chatgpt","vendor":"OpenAI",)"
    R"("kind":"desktop","description":"并行处理多个编程任务，逐项查看代码改动。",)"
    R"("homepage":"https://openai.com/codex","package":null,"bin":null,"minNode":null,)"
    R"("version":null,"hidden":false,"assets":{}},)"
    R"({"id":"claude","name":"Claude Code","icon":"claude","vendor":"Anthropic","kind":"cli",)"
    R"("instructionFile":"CLAUDE.md","description":"在终端中阅读代码、修复错误和开发新功能。",)"
    R"("homepage":"https://code.claude.com/docs/zh-CN/setup","package":"@anthropic-ai/claude-code",)"
    R"("bin":"claude","minNode":18,"version":null,"hidden":false,"assets":{}},)"
    R"({"id":"codex","name":"Codex CLI","icon":"codex","vendor":"OpenAI","kind":"cli",)"
    R"("instructionFile":"AGENTS.md","description":"在命令行里编写、运行和审查代码。",)"
    R"("homepage":"https://developers.openai.com/codex/cli/","package":"@openai/codex",)"
    R"("bin":"codex","minNode":16,"version":null,"hidden":false,"assets":{}},)"
    R"({"id":"workbuddy","name":"WorkBuddy","icon":"workbuddy","vendor":"腾讯","kind":"desktop",)"
    R"("description":"处理文件、整理资料，自动完成日常办公任务。",)"
    R"("homepage":"https://workbuddy.tencent.com/download","package":null,"bin":null,)"
    R"("minNode":null,"version":null,"hidden":false,"assets":{}},)"
    R"({"id":"node","name":"Node.js","icon":"node","vendor":"OpenJS Foundation","kind":"runtime",)"
    R"("description":"为命令行工具提供运行环境，包含 npm 包管理器。",)"
    R"("homepage":"https://nodejs.org/zh-cn/download","package":null,"bin":null,"minNode":null,)"
    R"("version":null,"hidden":false,"assets":{}}])";

TEST(CatalogCommand, AnswersTheFiveVisibleAppsWithOrWithoutRefresh) {
  TempDir home;
  for (const char* args : {R"({"refresh":false})", R"({"refresh":true})"}) {
    auto result = run(invoke_path(), {"catalog", args}, isolated_home(home));
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, R"({"ok":)" + VISIBLE_APPS + "}\n") << args;
  }
  // Nothing is fetched or cached without a configured source.
  EXPECT_FALSE(std::filesystem::exists(home.path() / "data" / "cc.razozuz.desktop" / "cache"));
}

TEST(CatalogCommand, WebsiteOpensTheHomepageOfAVisibleApp) {
  TempDir home;
  auto script = home.write("calls.jsonl",
                           "{\"cmd\":\"website\",\"args\":{\"id\":\"claude\"}}\n"
                           "{\"cmd\":\"website\",\"args\":{\"id\":\"node\"}}\n"
                           "{\"cmd\":\"website\",\"args\":{\"id\":\"Claude\"}}\n"
                           "{\"cmd\":\"website\",\"args\":{\"id\":\"home\"}}\n");
  auto result = run(invoke_path(), {"--script", script.string()}, isolated_home(home));
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.lines(), (std::vector<std::string>{
                                R"({"open":"https://code.claude.com/docs/zh-CN/setup"})",
                                R"({"ok":null})",
                                R"({"open":"https://nodejs.org/zh-cn/download"})",
                                R"({"ok":null})",
                                R"({"error":"未找到应用，请刷新应用中心。"})",
                                R"({"open":"https://www.razozuz.com/"})",
                                R"({"ok":null})",
                            }));
}

TEST(StartupPresets, AnswersTheLinksOnceThenEmptyValues) {
  TempDir home;
  auto clipboard = home.write("clipboard.txt", "\n razozuz://preset?mode=ent\t\n");
  auto script = home.write("calls.jsonl",
                           "{\"cmd\":\"startup_presets\"}\n"
                           "{\"cmd\":\"startup_presets\",\"args\":{}}\n");
  auto result = run(invoke_path(),
                    {"--argv", " razozuz://preset?baseUrl=https%3A%2F%2Fx.example%2Fv1\n", "--clipboard",
                     clipboard.string(), "--script", script.string()},
                    isolated_home(home));
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.lines(), (std::vector<std::string>{
                                R"({"ok":{"clipboard":"razozuz://preset?mode=ent",)"
                                R"("clipboardId":"5a377c1d61cc432f88fbcd66b10c4b3698bc153f4ee8773ff4a1337756c50d05",)"
                                R"("links":["razozuz://preset?baseUrl=https%3A%2F%2Fx.example%2Fv1"]}})",
                                R"({"ok":{"clipboard":null,"clipboardId":null,"links":[]}})",
                            }));
}

TEST(StartupPresets, StartArgumentsThatAreNotOneLinkAreDropped) {
  TempDir home;
  struct Case {
    std::vector<std::string> argv;
  };
  const std::vector<Case> cases = {
      {{}},
      {{"--argv", "razozuz://preset?a", "--argv", "razozuz://preset?b"}},
      {{"--argv", "razozuz://preset?a b"}},
      {{"--argv", "razozuz://preset?"}},
  };
  for (const auto& c : cases) {
    auto args = c.argv;
    args.push_back("startup_presets");
    auto result = run(invoke_path(), args, isolated_home(home));
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, R"({"ok":{"clipboard":null,"clipboardId":null,"links":[]}})"
                          "\n")
        << (c.argv.empty() ? "(none)" : c.argv.back());
  }
}

}  // namespace
}  // namespace rz::test
