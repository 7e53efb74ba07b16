// The release base and the manifest address derived from it.
#include <gtest/gtest.h>

#include "core/base64.h"
#include "support/parse_refusal.h"
#include "support/temp_dir.h"
#include "updater/check.h"
#include "updater/messages.h"

namespace rz::updater {
namespace {

TEST(NormalizeUpdateBase, EndsWithExactlyOneSlashOrIsRefused) {
  struct Case {
    const char* input;
    const char* normalized;  // null: refused
  };
  const std::vector<Case> cases = {
      {"https://releases.razozuz.com/desktop/releases", "https://releases.razozuz.com/desktop/releases/"},
      {"https://releases.razozuz.com/desktop/releases/", "https://releases.razozuz.com/desktop/releases/"},
      {"https://releases.razozuz.com/desktop/releases///", "https://releases.razozuz.com/desktop/releases/"},
      {"  https://releases.razozuz.com/desktop/releases//\n", "https://releases.razozuz.com/desktop/releases/"},
      {"https://releases.razozuz.com", "https://releases.razozuz.com/"},
      {"https://releases.razozuz.com///", "https://releases.razozuz.com/"},
      {"HTTPS://Releases.Razozuz.COM:443/a", "https://releases.razozuz.com/a/"},
      {"https://releases.razozuz.com:8443/a", "https://releases.razozuz.com:8443/a/"},
      {"http://releases.razozuz.com/desktop/releases", nullptr},
      {"ftp://releases.razozuz.com/desktop/releases", nullptr},
      {"https://user@releases.razozuz.com/desktop/releases", nullptr},
      {"https://user:secret@releases.razozuz.com/desktop/releases", nullptr},
      {"https://:secret@releases.razozuz.com/desktop/releases", nullptr},
      {"https://releases.razozuz.com/desktop/releases?channel=beta", nullptr},
      {"https://releases.razozuz.com/desktop/releases?", nullptr},
      {"https://releases.razozuz.com/desktop/releases#top", nullptr},
      {"https://releases.razozuz.com/desktop/releases/?x=1/", nullptr},
      {"releases.razozuz.com/desktop/releases", nullptr},
      {"", nullptr},
      {"///", nullptr},
  };
  for (const auto& c : cases) {
    auto result = normalize_update_base(c.input);
    if (c.normalized) {
      ASSERT_TRUE(result) << c.input;
      EXPECT_EQ(result->href(), c.normalized) << c.input;
    } else {
      ASSERT_FALSE(result) << c.input;
      EXPECT_EQ(result.error(), BAD_BASE_MESSAGE) << c.input;
    }
  }
}

TEST(ConfigureUpdater, ManifestAddressAndSettingsThatAreRefused) {
  const std::string key =
      base64_encode(test::read_file(std::filesystem::path(RAZOZUZ_TESTDATA_DIR) / "updater" / "test.pub"));
  for (const char* base :
       {"https://releases.razozuz.com/desktop/releases", "https://releases.razozuz.com/desktop/releases////"}) {
    auto updater = configure_updater({key, base, "0.1.15", "linux-x86_64"});
    ASSERT_TRUE(updater) << base;
    EXPECT_EQ(updater->manifest, "https://releases.razozuz.com/desktop/releases/latest.json");
  }
  struct Case {
    const char* name;
    std::string key, base;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"empty key", "", "https://r.example/desktop/releases", NO_CHANNEL_MESSAGE},
      {"white-space key", " \t\u3000", "https://r.example/desktop/releases", NO_CHANNEL_MESSAGE},
      {"http base", key, "http://r.example/desktop/releases", BAD_BASE_MESSAGE},
      {"key that is no minisign key", base64_encode("untrusted comment: x\nAAAA\n"),
       "https://r.example/desktop/releases", BAD_CONFIG_MESSAGE},
      {"key that is no Base64", "not a key", "https://r.example/desktop/releases", BAD_CONFIG_MESSAGE},
  };
  for (const auto& c : cases) {
    auto updater = configure_updater({c.key, c.base, "0.1.15", "linux-x86_64"});
    ASSERT_FALSE(updater) << c.name;
    EXPECT_EQ(updater.error(), c.message) << c.name;
  }
}

TEST(ReadManifest, SaysWhereAManifestStopsReading) {
  auto read =
      read_manifest(R"({"version":"0.2.0","platforms":{"linux-x86_64":{"url":"u","signature":"s"}}})", "linux-x86_64");
  ASSERT_TRUE(read) << read.error().text();
  EXPECT_EQ(read->package, (std::pair<std::string, std::string>{"u", "s"}));

  const std::vector<test::Refusal> cases = {
      {"a truncated text", R"({"version":"0.2.0")", "unexpected end of input", TextPosition{18, 1, 19}},
      {"a bad token on line 3", "{\n\"version\": \"0.2.0\",\n\"platforms\": nul\n}", "invalid literal",
       TextPosition{38, 3, 17}},
      {"a member given twice", R"({"version":"0.2.0","version":"0.3.0"})", "duplicate object member name",
       TextPosition{19, 1, 20}},
      {"no platforms", R"({"version":"0.2.0"})", "manifest: no platforms", std::nullopt},
  };
  for (const auto& c : cases) test::expect_refusal(read_manifest(c.text, "linux-x86_64"), c);
}

}  // namespace
}  // namespace rz::updater
