// What the JSON and TOML documents answer for a text that does not read: what stops them, and
// the line and column where (columns in code points, so a Chinese name counts one a character).
#include <gtest/gtest.h>

#include "config/documents/json_document.h"
#include "config/documents/toml_document.h"
#include "support/parse_refusal.h"

namespace rz::config {
namespace {

using test::Refusal;
using test::What;

// Each row gives a label, the text, the message and the place. TextPosition holds a byte offset
// from 0, then a line and column from 1. In the Chinese row the two names take six bytes but two
// columns, so "tru" starts at offset 11 and column 8. A trailing comma is reported at the bracket
// after it, an unterminated string at the end of the text, and text that is not UTF-8 has no place
// at all.
TEST(DocumentErrors, JsonSaysWhereItStops) {
  const std::vector<Refusal> cases = {
      {"a missing colon", "{\n  \"a\": 1,\n  \"b\" 2\n}", "expected ':'", TextPosition{18, 3, 7}},
      {"a trailing comma", "[1,\n 2,]", "trailing comma", TextPosition{7, 2, 4}},
      {"after a Chinese name", "{\"模型\": tru}", "unexpected character", TextPosition{11, 1, 8}},
      {"an unterminated string", "{\"a\": \"b", "unterminated string", TextPosition{8, 1, 9}},
      {"text after the value", "{}\r\n{}", "text after the value", TextPosition{4, 2, 1}},
      {"not UTF-8", "{\"a\": \"\xC3\x28\"}", "text is not UTF-8", std::nullopt},
  };
  for (const Refusal& c : cases) test::expect_refusal(JsonDocument::parse(c.text, JsonMode::Strict), c, What::Whole);
  // The error's text joins message, line and column, and leaves the byte offset out.
  EXPECT_EQ(JsonDocument::parse("[1,\n 2,]", JsonMode::Strict).error().text(), "trailing comma at line 2, column 4");
}

TEST(DocumentErrors, TomlSaysWhereItStops) {
  const std::vector<Refusal> cases = {
      {"a value missing", "a = 1\nb = \n", "missing value", TextPosition{10, 2, 5}},
      {"a bare key of Chinese", "[x]\n模型 = 1\n", "missing key", TextPosition{4, 2, 1}},
      {"after Chinese text", "a = \"模型\" b\n", "expected the end of the line", TextPosition{13, 1, 10}},
      {"not UTF-8", "a = \"\xff\"\n", "text is not UTF-8", std::nullopt},
  };
  for (const Refusal& c : cases) test::expect_refusal(TomlDocument::parse(c.text), c, What::Whole);
}

TEST(DocumentErrors, AnEditThatCannotBeMadeHasNoPlace) {
  auto doc = TomlDocument::parse("a = 1\n");
  ASSERT_TRUE(doc);
  // The key a holds a number, so the path cannot go through it to b. The fault lies in the request
  // and not in the text, hence no position.
  auto refused = doc->set({"a"}, "b", true);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(), "path through a value");
  EXPECT_EQ(refused.error().at, std::nullopt);
  EXPECT_EQ(position_in("第一\n第二行", 11), (TextPosition{11, 2, 3}));
}

}  // namespace
}  // namespace rz::config
