// The headless harness goes through the real start-up, command table and argument reading.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/crypto.h"
#include "core/json.h"
#include "platform/system_info.h"
#include "support/run.h"
#include "support/temp_dir.h"

namespace rz::test {
namespace {

std::map<std::string, std::string> isolated_home(const TempDir& home) { return home_env(home.path()); }

TEST(Invoke, SingleCallAnswersOneLine) {
  TempDir home;
  struct Case {
    std::vector<std::string> args;
    std::string line;
  };
  const std::vector<Case> cases = {
      {{"Detect", R"({"id":"claude"})"}, R"({"error":"Command Detect not found"})"},
      {{"install", R"({"id":"claude"})"},
       R"({"error":"invalid args `mirror` for command `install`: command install missing required key mirror"})"},
      {{"cancel_install"}, R"({"ok":null})"},
  };
  for (const auto& c : cases) {
    auto result = run(invoke_path(), c.args, isolated_home(home));
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, c.line + "\n") << c.args[0];
  }
}

TEST(Invoke, ScriptCallsShareOneProcessInOrder) {
  TempDir home;
  auto script = home.write("calls.jsonl",
                           "{\"cmd\":\"website\",\"args\":{\"id\":\"keys\"}}\n"
                           "\n"
                           "{\"cmd\":\"nope\"}\n"
                           "{\"cmd\":\"website\",\"args\":{\"id\":\"ent\"}}\n");
  auto result = run(invoke_path(), {"--script", script.string()}, isolated_home(home));
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.lines(), (std::vector<std::string>{
                                R"({"open":"https://www.razozuz.com/console/api-keys"})",
                                R"({"ok":null})",
                                R"({"error":"Command nope not found"})",
                                R"({"open":"https://ent.razozuz.com"})",
                                R"({"ok":null})",
                            }));
}

TEST(Invoke, SingleCallReadsItsArgumentsLikeThePage) {
  TempDir home;
  struct Case {
    std::vector<std::string> args;
    std::string line;
  };
  const std::vector<Case> cases = {
      {{"detect", R"({"id":5})"},
       R"({"error":"invalid args `id` for command `detect`: invalid type: integer `5`, expected a string"})"},
      {{"sync_analytics", R"({"state":"Guest"})"},
       R"({"error":"invalid args `state` for command `sync_analytics`: unknown variant `Guest`, expected `guest` or `logged-in`"})"},
      {{"website", R"({"id":"nope","extra":true})"}, R"({"error":"未找到应用，请刷新应用中心。"})"},
      {{"install", "{not json"}, R"({"error":"invalid JSON arguments"})"},
  };
  for (const auto& c : cases) {
    auto result = run(invoke_path(), c.args, isolated_home(home));
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, c.line + "\n") << c.args[0] << " " << c.args[1];
  }
}

// Arguments nested past the limit get the command's argument error, in a single call and in a
// script, before the value is copied (a script line of 100,000 levels used to crash the harness).
TEST(Invoke, ArgumentsNestedTooDeepAreRefused) {
  TempDir home;
  auto nested = [](std::size_t levels) { return std::string(levels, '[') + std::string(levels, ']'); };
  const std::string refused =
      R"({"error":"invalid args `deep` for command `cancel_install`: recursion limit exceeded"})";
  auto single = [&](const std::string& args) {
    return run(invoke_path(), {"cancel_install", args}, isolated_home(home));
  };
  EXPECT_EQ(single("{\"deep\":" + nested(MAX_ARGUMENT_DEPTH - 1) + "}").out, "{\"ok\":null}\n");
  EXPECT_EQ(single("{\"deep\":" + nested(MAX_ARGUMENT_DEPTH) + "}").out, refused + "\n");
  // Far beyond the limit; a Windows command line holds at most 32767 characters in all.
  const std::size_t far = platform::os_name() == "windows" ? 12000 : 60000;
  EXPECT_EQ(single("{\"deep\":" + nested(far) + "}").out, refused + "\n");

  auto script = home.write("deep.jsonl", "{\"cmd\":\"cancel_install\",\"args\":{\"deep\":" + nested(100000) +
                                             "}}\n{\"cmd\":\"cancel_install\",\"args\":{\"deep\":" +
                                             nested(MAX_ARGUMENT_DEPTH - 1) + "}}\n");
  auto result = run(invoke_path(), {"--script", script.string()}, isolated_home(home));
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.lines(), (std::vector<std::string>{refused, R"({"ok":null})"}));
}

// The start-up argument and the clipboard reach the page's first startup_presets call only.
TEST(Invoke, StartupArgumentAndClipboard) {
  TempDir home;
  const std::string argv_link = "razozuz://preset?mode=custom";
  const std::string clipboard_link = "razozuz://preset?key=sk-test";
  auto clipboard = home.write("clipboard.txt", "  " + clipboard_link + "\n");
  auto script = home.write("calls.jsonl",
                           "{\"cmd\":\"startup_presets\"}\n"
                           "{\"cmd\":\"startup_presets\",\"args\":{}}\n"
                           "{\"cmd\":\"sync_analytics\",\"args\":{\"state\":\"guest\"}}\n");
  auto result = run(invoke_path(),
                    {"--argv", " " + argv_link + " ", "--clipboard", clipboard.string(), "--script", script.string()},
                    isolated_home(home));
  EXPECT_EQ(result.status, 0);
  auto lines = result.lines();
  ASSERT_EQ(lines.size(), 4u) << result.out;
  Json first = Json::parse(lines[0]);
  Json expected = {{"ok",
                    {{"clipboard", clipboard_link},
                     {"clipboardId", sha256_hex(clipboard_link)},
                     {"links", Json::array({argv_link})}}}};
  EXPECT_EQ(first, expected);
  EXPECT_EQ(lines[1], R"({"ok":{"clipboard":null,"clipboardId":null,"links":[]}})");
  // The analytics page is shown on the shell's own thread, after or before the answer.
  std::vector<std::string> rest{lines[2], lines[3]};
  std::sort(rest.begin(), rest.end());
  EXPECT_EQ(rest, (std::vector<std::string>{R"({"analyticsPage":"guest"})", R"({"ok":null})"}));
}

TEST(Invoke, TwoStartupArgumentsKeepNoLink) {
  TempDir home;
  auto result =
      run(invoke_path(), {"--argv", "razozuz://preset?a=1", "--argv", "razozuz://preset?b=2", "startup_presets"},
          isolated_home(home));
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "{\"ok\":{\"clipboard\":null,\"clipboardId\":null,\"links\":[]}}\n");
}

// The registry's name leads to a closed local port, so the install fails at its first network
// step, after its first progress event; the permit is back for the next call.
TEST(Invoke, EventsArePrintedAsLinesBeforeTheAnswer) {
  TempDir home;
  auto env = isolated_home(home);
  env["RAZOZUZ_CONNECT_TO"] = "registry.npmjs.org:443:127.0.0.1:1";
  env["NO_PROXY"] = "*";
  env["no_proxy"] = "*";
  auto script = home.write("calls.jsonl",
                           "{\"cmd\":\"install\",\"args\":{\"id\":\"claude\",\"mirror\":false}}\n"
                           "{\"cmd\":\"install\",\"args\":{\"id\":\"claude\",\"mirror\":false,\"version\":null}}\n");
  auto result = run(invoke_path(), {"--script", script.string()}, env);
  EXPECT_EQ(result.status, 0);
  auto lines = result.lines();
  ASSERT_EQ(lines.size(), 4u) << result.out;
  const std::string event =
      R"({"event":"download-progress","payload":{"id":"claude","percent":null,"phase":null,"stage":"确认安装版本"}})";
  for (std::size_t i : {0u, 2u}) {
    EXPECT_EQ(lines[i], event);
    Json answer = Json::parse(lines[i + 1]);
    ASSERT_TRUE(answer.contains("error")) << lines[i + 1];
    EXPECT_NE(answer["error"], "有其他任务正在执行，请稍后再试。");
  }
}

TEST(Invoke, MisuseExitsWithUsage) {
  EXPECT_EQ(run(invoke_path(), {}).status, 2);
  EXPECT_EQ(run(invoke_path(), {"--script"}).status, 2);
  EXPECT_EQ(run(invoke_path(), {"detect", "{}", "extra"}).status, 2);
  TempDir home;
  auto bad = home.write("bad.jsonl", "{\"cmd\":\"cancel_install\"}\n{\"args\":{}}\n");
  auto result = run(invoke_path(), {"--script", bad.string()}, isolated_home(home));
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.out, "") << "a bad script runs none of its calls";
  EXPECT_EQ(run(invoke_path(), {"--script", (home.path() / "missing").string()}).status, 2);
}

}  // namespace
}  // namespace rz::test
