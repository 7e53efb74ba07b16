// The headless harness goes through the real start-up, command table and argument reading.
#include <gtest/gtest.h>

#include "support/run.h"
#include "support/temp_dir.h"

namespace rz::test {
namespace {

std::map<std::string, std::string> isolated_home(const TempDir& home) {
  return {{"HOME", home.path().string()},
          {"XDG_DATA_HOME", (home.path() / "data").string()},
          {"XDG_CONFIG_HOME", (home.path() / "config").string()}};
}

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

TEST(Invoke, MisuseExitsWithUsage) {
  EXPECT_EQ(run(invoke_path(), {}).status, 2);
  EXPECT_EQ(run(invoke_path(), {"--script"}).status, 2);
}

}  // namespace
}  // namespace rz::test
