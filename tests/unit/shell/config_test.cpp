/*
 * Checks the window and version constants, the rule that turns the updater on, and the parsing of
 * start arguments. Table rows hold an input and its expected result and do not depend on each
 * other, so they can be added or reordered freely.
 */
#include <gtest/gtest.h>

#include "shell/config.h"
#include "shell/program.h"

namespace rz::shell {
namespace {

TEST(ShellConfig, TheUpdaterNeedsAKeyLeftAfterTrimmingWhiteSpace) {
  struct Case {
    const char* key;
    bool enabled;
  };
  // Trimming follows Unicode White_Space, so a key made of wide and no-break spaces counts as
  // empty, while text inside such spaces still counts as a key.
  const Case cases[] = {
      {"", false},   {" \t\r\n", false},        {"\u00a0\u3000\u2028\u2029\u1680\u205f\u202f\u0085", false},
      {"RWQ", true}, {"\u3000RWQ\u00a0", true}, {"\u200b", true},  // zero-width space is not White_Space
  };
  for (const auto& c : cases) EXPECT_EQ(updater_enabled(c.key), c.enabled) << c.key;
  // This build carries no release key: no update channel, no updater plugin.
  EXPECT_FALSE(updater_enabled(RELEASE_PUBLIC_KEY));
}

TEST(ShellConfig, WindowMain) {
  EXPECT_EQ(MAIN_WINDOW.label, "main");
  EXPECT_EQ(MAIN_WINDOW.url, "index.html");
  EXPECT_EQ(MAIN_WINDOW.title, "Razozuz");
  EXPECT_EQ(version(), "0.1.15");
  EXPECT_EQ(IDENTIFIER, "cc.razozuz.desktop");
}

TEST(StartArgs, TheAutomationFlagComesOffTheFrontOnly) {
  struct Case {
    std::vector<const char*> argv;
    bool automation;
    std::vector<std::string> args;
  };
  // Only the first argument after the program name can be the flag, and it is removed once: given
  // twice, it sets automation and leaves one copy in args.
  const Case cases[] = {
      {{"razozuz"}, false, {}},
      {{"razozuz", "razozuz://preset?a"}, false, {"razozuz://preset?a"}},
      {{"razozuz", "--automation"}, true, {}},
      {{"razozuz", "--automation", "razozuz://preset?a"}, true, {"razozuz://preset?a"}},
      {{"razozuz", "razozuz://preset?a", "--automation"}, false, {"razozuz://preset?a", "--automation"}},
      {{"razozuz", "--automation", "--automation"}, true, {"--automation"}},
  };
  for (const auto& c : cases) {
    std::vector<char*> argv;
    // The cast only fits the char** shape of main's argv; the strings are literals and must not be
    // written to.
    for (const char* a : c.argv) argv.push_back(const_cast<char*>(a));
    StartArgs start = read_start_args(static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(start.program, "razozuz");
    EXPECT_EQ(start.automation, c.automation);
    EXPECT_EQ(start.args, c.args);
  }
}

}  // namespace
}  // namespace rz::shell
