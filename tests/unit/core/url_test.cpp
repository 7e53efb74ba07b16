// The parts of the URL API that the corpus test does not reach: origins, ports, relative
// resolution as the callers use it, and form-encoded queries.
#include "core/url.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using rz::url::parse;

TEST(Url, ComponentsAreSerialized) {
  auto url = parse("HTTPS://User:P%40ss@Example.COM:443/a/./b/../c%2e%2E?q= 1'#f g");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->scheme, "https");
  EXPECT_EQ(url->username, "User");
  EXPECT_EQ(url->password, "P%40ss");
  EXPECT_EQ(url->host, "example.com");
  EXPECT_EQ(url->port, std::nullopt);
  EXPECT_EQ(url->port_or_default(), 443);
  EXPECT_EQ(url->path, "/a/c%2e%2E");
  EXPECT_EQ(url->query, "q=%201%27");
  EXPECT_EQ(url->fragment, "f%20g");
  EXPECT_EQ(url->href(), "https://User:P%40ss@example.com/a/c%2e%2E?q=%201%27#f%20g");
  EXPECT_EQ(url->href_without_fragment(), "https://User:P%40ss@example.com/a/c%2e%2E?q=%201%27");
}

TEST(Url, OriginsComparePartsNotText) {
  struct Case {
    const char* input;
    const char* origin;
  };
  const Case cases[] = {
      {"https://analytics.localhost/guest", "https://analytics.localhost"},
      {"https://analytics.localhost.evil.example/guest", "https://analytics.localhost.evil.example"},
      {"https://analytics.localhost:444/", "https://analytics.localhost:444"},
      {"HTTP://A.example:80/x", "http://a.example"},
      {"ws://h:81", "ws://h:81"},
      {"blob:https://a.example:8443/uuid", "https://a.example:8443"},
      {"blob:ftp://a.example/x", "null"},
      {"file:///C:/x", "null"},
      {"razozuz://preset?x=1", "null"},
      {"analytics://localhost/guest", "null"},
  };
  for (const auto& c : cases) {
    auto url = parse(c.input);
    ASSERT_TRUE(url) << c.input;
    EXPECT_EQ(url->origin(), c.origin) << c.input;
  }
}

TEST(Url, PortsAndDefaults) {
  EXPECT_EQ(parse("http://h:0/")->port, 0);
  EXPECT_EQ(parse("http://h:0080/")->port, std::nullopt);
  EXPECT_EQ(parse("https://h:80/")->port_or_default(), 80);
  EXPECT_EQ(parse("foo://h/")->port_or_default(), 0);
  EXPECT_FALSE(parse("http://h:65536/"));
  EXPECT_FALSE(parse("http://h:99999999999999999999/"));
  EXPECT_EQ(rz::url::default_port("ftp"), 21);
  EXPECT_EQ(rz::url::default_port("file"), std::nullopt);
}

TEST(Url, RelativeResolutionAgainstAParsedBase) {
  auto base = parse("https://releases.example/desktop/releases/");
  ASSERT_TRUE(base);
  auto manifest = parse("latest.json", &*base);
  ASSERT_TRUE(manifest);
  EXPECT_EQ(manifest->href(), "https://releases.example/desktop/releases/latest.json");

  auto no_slash = parse("https://releases.example/desktop/releases");
  EXPECT_EQ(parse("latest.json", &*no_slash)->href(), "https://releases.example/desktop/latest.json");
  EXPECT_EQ(parse("//other.example/x", &*base)->href(), "https://other.example/x");
  EXPECT_EQ(parse("../../../../x?y", &*base)->href(), "https://releases.example/x?y");
  EXPECT_EQ(parse("latest.json", "https://a.example/b/")->href(), "https://a.example/b/latest.json");
  EXPECT_FALSE(parse("latest.json", "not a url"));
  EXPECT_FALSE(parse("latest.json"));

  auto opaque = parse("mailto:someone@example.com");
  ASSERT_TRUE(opaque);
  EXPECT_FALSE(opaque->can_take_path_segments());
  EXPECT_FALSE(parse("latest.json", &*opaque));
  EXPECT_TRUE(base->can_take_path_segments());
}

TEST(Url, HostsThatMustNotBeTaken) {
  // A NUL or other forbidden code point in a host fails, also beside non-ASCII letters that go
  // through the international-name mapping.
  const char* refused[] = {
      "http://a%00b.example/", "http://\xC3\xA9%00.evil.example/",
      "http://ex%2Fample/",    "http://exa%25mple/",
      "http://[1::2::3]/",     "http://1.2.3.4.5/",
      "http://0x100000000/",   "http://xn--/",
      "https://%e2%98%83",
  };
  for (const char* input : refused) EXPECT_FALSE(parse(input)) << input;
  EXPECT_EQ(parse("http://\xC3\xA9.example/")->host, "xn--9ca.example");
  EXPECT_EQ(parse("http://0300.0xa8.1/")->host, "192.168.0.1");
  EXPECT_EQ(parse("http://[0:0:0:0:0:ffff:192.168.0.1]/")->host, "[::ffff:c0a8:1]");
}

TEST(Url, DomainsAreNotHeldToDnsLengths) {
  const std::string long_label(70, 'A');
  auto url = parse("http://\xC3\xA9." + long_label + ".example/");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->host, "xn--9ca." + std::string(70, 'a') + ".example");

  std::string many_labels;
  std::string expected;
  for (int i = 0; i < 40; ++i) {
    many_labels += "abc\xC3\xA9\xE3\x80\x82";  // "abcé" and an ideographic full stop
    expected += "xn--abc-dma.";
  }
  url = parse("https://" + many_labels + "example/");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->host, expected + "example");
  EXPECT_FALSE(parse("https://" + many_labels + "%e2%98%83/"));

  // Hyphens where DNS would not have them are kept in plain ASCII labels.
  url = parse("http://ab--c.-x.\xC3\xA9-\xC3\xA9.example/");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->host, "ab--c.-x.xn----9fab.example");
}

TEST(Url, FormEncodedQueries) {
  using Pairs = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(rz::url::parse_form_urlencoded(""), Pairs{});
  EXPECT_EQ(rz::url::parse_form_urlencoded("a=1&&b=x+y%20z&c&=v&d=%zz&e=%FF"),
            (Pairs{{"a", "1"}, {"b", "x y z"}, {"c", ""}, {"", "v"}, {"d", "%zz"}, {"e", "\xEF\xBF\xBD"}}));
  EXPECT_EQ(rz::url::parse_form_urlencoded("k=a=b&"), (Pairs{{"k", "a=b"}}));
  EXPECT_EQ(rz::url::percent_decode("%41%4a%2"), "AJ%2");
}

}  // namespace
