// What the JSON and TOML documents answer for a text that does not read: what stops them, and
// the line and column where (columns in code points, so a Chinese name counts one a character).
#include <gtest/gtest.h>

#include "config/documents/json_document.h"
#include "config/documents/toml_document.h"

namespace rz::config {
namespace {

struct Case {
  const char* name;
  std::string text;
  std::string what;
  std::optional<TextPosition> at;  // offset, line, column
};

void expect_refused(const ParseError& error, const Case& c) {
  EXPECT_EQ(error.what, c.what) << c.name;
  EXPECT_EQ(error.at, c.at) << c.name << ": " << error.text();
}

TEST(DocumentErrors, JsonSaysWhereItStops) {
  const std::vector<Case> cases = {
      {"a missing colon", "{\n  \"a\": 1,\n  \"b\" 2\n}", "expected ':'", TextPosition{18, 3, 7}},
      {"a trailing comma", "[1,\n 2,]", "trailing comma", TextPosition{7, 2, 4}},
      {"after a Chinese name", "{\"模型\": tru}", "unexpected character", TextPosition{11, 1, 8}},
      {"an unterminated string", "{\"a\": \"b", "unterminated string", TextPosition{8, 1, 9}},
      {"text after the value", "{}\r\n{}", "text after the value", TextPosition{4, 2, 1}},
      {"not UTF-8", "{\"a\": \"\xC3\x28\"}", "text is not UTF-8", std::nullopt},
  };
  for (const Case& c : cases) {
    auto doc = JsonDocument::parse(c.text, JsonMode::Strict);
    ASSERT_FALSE(doc) << c.name;
    expect_refused(doc.error(), c);
  }
  EXPECT_EQ(JsonDocument::parse("[1,\n 2,]", JsonMode::Strict).error().text(), "trailing comma at line 2, column 4");
}

TEST(DocumentErrors, TomlSaysWhereItStops) {
  const std::vector<Case> cases = {
      {"a value missing", "a = 1\nb = \n", "missing value", TextPosition{10, 2, 5}},
      {"a bare key of Chinese", "[x]\n模型 = 1\n", "missing key", TextPosition{4, 2, 1}},
      {"after Chinese text", "a = \"模型\" b\n", "expected the end of the line", TextPosition{13, 1, 10}},
      {"not UTF-8", "a = \"\xff\"\n", "text is not UTF-8", std::nullopt},
  };
  for (const Case& c : cases) {
    auto doc = TomlDocument::parse(c.text);
    ASSERT_FALSE(doc) << c.name;
    expect_refused(doc.error(), c);
  }
}

TEST(DocumentErrors, AnEditThatCannotBeMadeHasNoPlace) {
  auto doc = TomlDocument::parse("a = 1\n");
  ASSERT_TRUE(doc);
  auto refused = doc->set({"a"}, "b", true);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(), "path through a value");
  EXPECT_EQ(refused.error().at, std::nullopt);
  EXPECT_EQ(position_in("第一\n第二行", 11), (TextPosition{11, 2, 3}));
}

}  // namespace
}  // namespace rz::config
