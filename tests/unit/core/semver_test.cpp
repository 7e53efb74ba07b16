#include "core/semver.h"

#include <gtest/gtest.h>

namespace rz {
namespace {

TEST(Semver, ParsesAndWritesCanonicalText) {
  const char* accepted[] = {
      "0.0.0",
      "1.2.3",
      "22.12.0",
      "10.20.30",
      "1.0.0-alpha",
      "1.0.0-alpha.1",
      "1.0.0-0.3.7",
      "1.0.0-x.7.z.92",
      "1.0.0-x-y-z.--",
      "1.0.0+20130313144700",
      "1.0.0-beta+exp.sha.5114f85",
      "1.0.0+21AF26D3----117B344092BD",
      "1.2.3-rc.1+build.01",
      "1.0.0-0A.is.legal",
      "18446744073709551615.0.0",
      "1.2.3----RC-SNAPSHOT.12.9.1--.12+788",
  };
  for (const char* text : accepted) {
    auto v = parse_semver(text);
    ASSERT_TRUE(v) << text;
    EXPECT_EQ(to_string(*v), text);
  }
  auto v = parse_semver("1.2.3-rc.1+build.5");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->major, 1u);
  EXPECT_EQ(v->minor, 2u);
  EXPECT_EQ(v->patch, 3u);
  EXPECT_EQ(v->prerelease, (std::vector<std::string>{"rc", "1"}));
  EXPECT_EQ(v->build, (std::vector<std::string>{"build", "5"}));
}

TEST(Semver, RefusesWhatIsNotStrictSemver) {
  const char* refused[] = {
      "",
      "1",
      "1.2",
      "1.2.3.4",
      "v1.2.3",
      "V1.2.3",
      " 1.2.3",
      "1.2.3 ",
      "1.2.3\n",
      "01.2.3",
      "1.02.3",
      "1.2.03",
      "1.2.3-",
      "1.2.3+",
      "1.2.3-+b",
      "1.2.3-a..b",
      "1.2.3-01",
      "1.2.3-a.01",
      "1.2.3+b..c",
      "1.2.3-a_b",
      "1.2.3-é",
      "-1.2.3",
      "1.-2.3",
      "+1.2.3",
      "1..3",
      "1.2.",
      ".1.2",
      "latest",
      "1.2.x",
      "1.2.3-beta!",
      "18446744073709551616.0.0",
      "1.2.3+a+b",
      "１.2.3",
  };
  for (const char* text : refused) EXPECT_FALSE(parse_semver(text)) << text;
  // Leading zeros are allowed in build metadata and in alphanumeric pre-release identifiers.
  EXPECT_TRUE(parse_semver("1.2.3+001"));
  EXPECT_TRUE(parse_semver("1.2.3-0a"));
}

std::strong_ordering cmp(const char* a, const char* b) {
  return compare_precedence(*parse_semver(a), *parse_semver(b));
}

TEST(Semver, OrdersByPrecedence) {
  // Each is below the next (the semver 2.0.0 example chain and more).
  const char* chain[] = {
      "0.9.99",      "1.0.0-0",       "1.0.0-1",
      "1.0.0-2",     "1.0.0-10",      "1.0.0-99999999999999999999999",
      "1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta",
      "1.0.0-beta",  "1.0.0-beta.2",  "1.0.0-beta.11",
      "1.0.0-rc.1",  "1.0.0",         "1.0.1",
      "1.2.9",       "1.10.0",        "2.0.0",
      "22.12.0",     "24.1.0",        "18446744073709551615.0.0",
  };
  for (std::size_t i = 0; i < std::size(chain); ++i) {
    EXPECT_EQ(cmp(chain[i], chain[i]), std::strong_ordering::equal) << chain[i];
    for (std::size_t j = i + 1; j < std::size(chain); ++j) {
      EXPECT_EQ(cmp(chain[i], chain[j]), std::strong_ordering::less) << chain[i] << " < " << chain[j];
      EXPECT_EQ(cmp(chain[j], chain[i]), std::strong_ordering::greater) << chain[j] << " > " << chain[i];
    }
  }
  // Upper case sorts before lower case (ASCII order); "-" before letters.
  EXPECT_EQ(cmp("1.0.0-B", "1.0.0-a"), std::strong_ordering::less);
  EXPECT_EQ(cmp("1.0.0--", "1.0.0-a"), std::strong_ordering::less);
}

TEST(Semver, BuildMetadataHasNoPrecedenceButIsKept) {
  EXPECT_EQ(cmp("1.0.0+a", "1.0.0+b"), std::strong_ordering::equal);
  EXPECT_EQ(cmp("1.0.0-rc.1+z", "1.0.0-rc.1"), std::strong_ordering::equal);
  EXPECT_NE(*parse_semver("1.0.0+a"), *parse_semver("1.0.0+b"));
  EXPECT_EQ(cmp("1.0.0+zzz", "1.0.1"), std::strong_ordering::less);
}

}  // namespace
}  // namespace rz
