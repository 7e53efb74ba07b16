/*
 * Checks the analytics page from three sides: its exact HTML, the protocol handler that serves it,
 * and the origin test that decides where it may navigate. The expected page is spelled out in
 * full, so one changed byte in the markup or the policy fails the comparison. Policy and inline
 * script depend on each other: a browser runs that script under this policy only while the hash
 * listed in script-src matches the script's exact text.
 */
#include <gtest/gtest.h>

#include "analytics/page.h"
#include "core/base64.h"
#include "core/crypto.h"

namespace rz::analytics {
namespace {

std::string sha256_base64(std::string_view text) {
  Sha256 hash;
  hash.update(text);
  auto digest = hash.digest();
  // A policy hash is Base64 of the raw digest bytes, not of their hex text, hence the cast from
  // bytes to characters.
  return base64_encode(std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()));
}

TEST(AnalyticsPage, BothAddressesGetTheSamePage) {
  const std::string expected =
      "<!DOCTYPE html><meta charset=\"utf-8\">\n"
      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; base-uri 'none'; "
      "form-action 'none'; script-src https://sdk.analytics.razozuz.com/js-sdk-pro.min.js 'sha256-" +
      sha256_base64("LA.init({id:\"Kq7TmWd2PzLr9NcX\",ck:\"Kq7TmWd2PzLr9NcX\"})") +
      "'; connect-src https://collect.analytics.razozuz.com/v6/collect; upgrade-insecure-requests\">\n"
      "<title>Razozuz Desktop</title>\n"
      "<script id=\"LA_COLLECT\" src=\"https://sdk.analytics.razozuz.com/js-sdk-pro.min.js\"></script>\n"
      "<script>LA.init({id:\"Kq7TmWd2PzLr9NcX\",ck:\"Kq7TmWd2PzLr9NcX\"})</script>";
  EXPECT_EQ(analytics_page_html(), expected);
  for (const char* uri : {"analytics://localhost/guest", "analytics://localhost/logged-in"}) {
    auto response = analytics_protocol("GET", uri);
    EXPECT_EQ(response.status, 200) << uri;
    EXPECT_EQ(response.body, expected) << uri;
    using Headers = std::vector<std::pair<std::string, std::string>>;
    // Vector equality fixes the order of the headers and rules out extra ones.
    EXPECT_EQ(response.headers, (Headers{{"Content-Type", "text/html; charset=utf-8"}, {"Cache-Control", "no-store"}}));
  }
}

TEST(AnalyticsPage, EverythingElseIsAnEmptyNotFound) {
  struct Case {
    const char* method;
    const char* uri;
  };
  // Method and URI must match exactly. Lower-case get, a query, a fragment, a trailing slash or a
  // port is enough for a 404, and HEAD is refused although GET on the same URI succeeds.
  const Case cases[] = {
      {"POST", "analytics://localhost/guest"},      {"HEAD", "analytics://localhost/guest"},
      {"get", "analytics://localhost/guest"},       {"GET", "analytics://localhost/guest?x=1"},
      {"GET", "analytics://localhost/guest#top"},   {"GET", "analytics://localhost/guest/"},
      {"GET", "analytics://localhost/Guest"},       {"GET", "analytics://localhost/"},
      {"GET", "analytics://localhost:80/guest"},    {"GET", "analytics://localhost.example/guest"},
      {"GET", "https://analytics.localhost/guest"}, {"GET", ""},
  };
  for (const auto& c : cases) {
    auto response = analytics_protocol(c.method, c.uri);
    EXPECT_EQ(response.status, 404) << c.method << " " << c.uri;
    EXPECT_TRUE(response.headers.empty());
    EXPECT_TRUE(response.body.empty());
  }
}

TEST(AnalyticsPage, ThePolicyHashFollowsTheSiteIdentifier) {
  std::string other = analytics_page_html("Zz9AbCdEfGhIjKlM");
  EXPECT_NE(other.find("'sha256-" + sha256_base64(init_script("Zz9AbCdEfGhIjKlM")) + "'"), std::string::npos);
  // A policy that still held the default identifier's hash instead would block the changed script.
  EXPECT_EQ(other.find(sha256_base64(init_script())), std::string::npos);
  EXPECT_EQ(init_script(), "LA.init({id:\"Kq7TmWd2PzLr9NcX\",ck:\"Kq7TmWd2PzLr9NcX\"})");
  // SHA-256 gives 32 bytes; Base64 turns them into 11 groups of 4 characters, padding included, so
  // 44.
  EXPECT_EQ(sha256_base64(init_script()).size(), 44u);
}

TEST(AnalyticsPage, NavigationStaysOnItsOwnOrigin) {
  struct Case {
    const char* uri;
    bool allowed;
  };
  const Case cases[] = {
      {"analytics://localhost/guest", true},
      {"analytics://localhost/logged-in", true},
      {"analytics://localhost/anything?q#f", true},
      // A text-prefix test would let these in.
      {"analytics://localhost.example/guest", false},
      {"analytics://localhost@evil.example/guest", false},
      {"analytics://localhost:8080/guest", false},
      {"analytics://user@localhost/guest", false},
      {"analytics://evil/guest", false},
      {"https://analytics.localhost/guest", false},
      {"https://analytics.localhost.example/guest", false},
      {"https://sdk.analytics.razozuz.com/js-sdk-pro.min.js", false},
      {"app://localhost/index.html", false},
      {"about:blank", false},
      {"not a url", false},
  };
  // Scheme and authority decide: an unserved path with a query and fragment passes, while a port,
  // user info or a longer host name does not.
  for (const auto& c : cases) EXPECT_EQ(is_own_origin(c.uri), c.allowed) << c.uri;
  EXPECT_EQ(page_url(false), "analytics://localhost/guest");
  EXPECT_EQ(page_url(true), "analytics://localhost/logged-in");
}

}  // namespace
}  // namespace rz::analytics
