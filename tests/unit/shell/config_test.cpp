#include <gtest/gtest.h>

#include "shell/config.h"

namespace rz::shell {
namespace {

TEST(ShellConfig, TheUpdaterNeedsAKeyLeftAfterTrimmingWhiteSpace) {
  struct Case {
    const char* key;
    bool enabled;
  };
  const Case cases[] = {
      {"", false},
      {" \t\r\n", false},
      {"\u00a0\u3000\u2028\u2029\u1680\u205f\u202f\u0085", false},
      {"RWQ", true},
      {"\u3000RWQ\u00a0", true},
      {"\u200b", true},  // zero-width space is not White_Space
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

}  // namespace
}  // namespace rz::shell
