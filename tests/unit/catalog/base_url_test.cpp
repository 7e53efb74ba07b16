#include "catalog/base_url.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using rz::catalog::parse_base_url;

struct Accepted {
  std::string input;
  std::string normal;
};

TEST(ParseBaseUrl, AcceptsAndNormalises) {
  const Accepted cases[] = {
      {" HTTPS://Example.COM:443/v1/ ", "https://example.com/v1"},
      {"https://example.com", "https://example.com"},
      {"https://example.com/", "https://example.com"},
      {"https://example.com/v1///", "https://example.com/v1"},
      {"\r\n\thttp://example.com/api\n", "http://example.com/api"},
      {"\xE3\x80\x80https://example.com/v1\xC2\xA0", "https://example.com/v1"},  // U+3000, U+00A0
      {"http://example.com:80/x", "http://example.com/x"},
      {"http://example.com:443/x", "http://example.com:443/x"},
      {"https://example.com:8443/openai", "https://example.com:8443/openai"},
      {"hTTp://127.0.0.1:3000/v1", "http://127.0.0.1:3000/v1"},
      {"http://[::1]:8080/", "http://[::1]:8080"},
      {"http://0x7f.1/", "http://127.0.0.1"},
      {"https://example.com/a/../b/./c", "https://example.com/b/c"},
      {"https://example.com/%7Euser/\xC3\xA9", "https://example.com/%7Euser/%C3%A9"},
      {"https://B\xC3\xBC"
       "cher.example/v1",
       "https://xn--bcher-kva.example/v1"},
      {"https://example.com/a/b@c", "https://example.com/a/b@c"},
  };
  for (const auto& c : cases) {
    auto got = parse_base_url(c.input);
    ASSERT_TRUE(got.has_value()) << c.input;
    EXPECT_EQ(*got, c.normal) << c.input;
  }
}

TEST(ParseBaseUrl, RefusesWithTheOneMessage) {
  const std::string refused[] = {
      "", "   ",
      "example.com/v1",  // no "://"
      "https:example.com", "ftp://example.com", "file:///etc/passwd", "ws://example.com",
      "https://",  // empty authority
      "https:///path", "https://user@example.com", "https://user:pass@example.com/v1", "https://:pass@example.com",
      "https://example.com/v1?x=1", "https://example.com/v1?", "https://example.com/v1#top", "https://example.com#",
      "https://example.com\\v1", "https:\\\\example.com", "https://exa mple.com", "https://example.com/v 1",
      "https://example.com/\tv1",
      "https://example.com/\xE3\x80\x80v1",  // U+3000 inside
      "https://example.com:0/v1", "https://example.com:00/v1", "https://example.com:65536", "https://example.com:abc",
      "https://exa%mple.com", "https://[::1/", "https://1.2.3.256/",
      // Control characters: C0 at either end (the URL parser would strip them) and inside,
      // DEL and C1.
      std::string("https://example.com/v1\0", 23), "\x01https://example.com", "https://example.com/v1\x1f",
      "https://example.com/\x7fv1",
      "https://example.com/\xC2\x80v1",  // U+0080
      "https://example.com/v1\xC2\x9F",  // U+009F
      "https://example.com/\xFF",        // not UTF-8
  };
  for (const auto& text : refused) {
    auto got = parse_base_url(text);
    ASSERT_FALSE(got.has_value()) << text << " gave " << got.value_or("");
    EXPECT_EQ(got.error(), "请填写完整的 HTTP 或 HTTPS 地址，不要包含账号、密码、查询参数或片段。");
  }
}

TEST(ParseBaseUrl, LengthLimitsApplyToTheTrimmedTextAndTheNormalForm) {
  const std::string prefix = "https://example.com/";
  const std::string at_limit = prefix + std::string(2048 - prefix.size(), 'a');
  EXPECT_TRUE(parse_base_url(at_limit).has_value());
  EXPECT_TRUE(parse_base_url("  " + at_limit + "\n").has_value());
  EXPECT_FALSE(parse_base_url(at_limit + "a").has_value());

  // Within 2048 bytes as typed, longer once percent-encoded.
  std::string encoded_over = prefix;
  while (encoded_over.size() + 2 <= 2048) encoded_over += "\xC3\xA9";
  ASSERT_LE(encoded_over.size(), 2048u);
  EXPECT_FALSE(parse_base_url(encoded_over).has_value());
}

}  // namespace
