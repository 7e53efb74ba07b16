// The argument failures carry the JSON reader's own words for what it found.
#include <gtest/gtest.h>

#include <limits>

#include "lib/args.h"

namespace rz::lib {
namespace {

TEST(DescribeJsonValue, NumbersAsTheReaderWritesThem) {
  struct Case {
    const char* json;
    const char* description;
  };
  const std::vector<Case> cases = {
      {"0", "integer `0`"},
      {"18446744073709551615", "integer `18446744073709551615`"},
      {"-9223372036854775808", "integer `-9223372036854775808`"},
      {"1.5", "floating point `1.5`"},
      {"-2.5", "floating point `-2.5`"},
      {"100.0", "floating point `100.0`"},
      {"1e3", "floating point `1000.0`"},
      {"0.0", "floating point `0.0`"},
      {"-0.0", "floating point `-0.0`"},
      {"123.456", "floating point `123.456`"},
      {"1234567890123456.0", "floating point `1234567890123456.0`"},
      {"1e16", "floating point `1e16`"},
      {"1.25e20", "floating point `1.25e20`"},
      {"0.0001", "floating point `0.0001`"},
      {"0.00001", "floating point `0.00001`"},
      {"0.000001", "floating point `1e-6`"},
      {"1.5e-7", "floating point `1.5e-7`"},
      {"0.1", "floating point `0.1`"},
      {"1.7976931348623157e308", "floating point `1.7976931348623157e308`"},
      {"5e-324", "floating point `5e-324`"},
      {"18446744073709551616", "floating point `1.8446744073709552e19`"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(describe_json_value(Json::parse(c.json)), c.description) << c.json;
  }
}

TEST(DescribeJsonValue, StringsQuotedAsTheReaderQuotesThem) {
  struct Case {
    std::string text;
    std::string description;
  };
  const std::vector<Case> cases = {
      {"yes", R"(string "yes")"},
      {"", R"(string "")"},
      {"中文 it's /x", R"(string "中文 it's /x")"},
      {"a\"b\\c", R"(string "a\"b\\c")"},
      {std::string("\t\r\n\0", 4), R"(string "\t\r\n\0")"},
      {"\x01\x1f\x7f", R"(string "\u{1}\u{1f}\u{7f}")"},
      {"\xc2\x85\xc2\xa0", R"(string "\u{85}\u{a0}")"},  // NEL, no-break space
      {"a\xe2\x80\x8b"
       "b\xe2\x80\xa8",
       R"(string "a\u{200b}b\u{2028}")"},
      {"e\xcc\x81", R"(string "e\u{301}")"},  // combining acute accent
      {"\xef\xbb\xbf", R"(string "\u{feff}")"},
      {"\xf0\x9f\x98\x80", "string \"\xf0\x9f\x98\x80\""},
      // Only the start of a long text: 64 characters, cut between characters, never inside one.
      {std::string(64, 'a'), "string \"" + std::string(64, 'a') + "\""},
      {std::string(65, 'a'), "string \"" + std::string(64, 'a') + "…\""},
      {std::string(1 << 20, 'a'), "string \"" + std::string(64, 'a') + "…\""},
      {[] {
         std::string text;
         for (int i = 0; i < 100; ++i) text += "中";
         return text;
       }(),
       [] {
         std::string text = "string \"";
         for (int i = 0; i < 64; ++i) text += "中";
         return text + "…\"";
       }()},
      {std::string(63, 'a') + "\n" + std::string(10, 'b'), "string \"" + std::string(63, 'a') + "\\n…\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(describe_json_value(Json(c.text)), c.description) << Json(c.text).dump();
  }
}

TEST(DescribeJsonValue, OtherTypes) {
  EXPECT_EQ(describe_json_value(Json(nullptr)), "null");
  EXPECT_EQ(describe_json_value(Json(true)), "boolean `true`");
  EXPECT_EQ(describe_json_value(Json(false)), "boolean `false`");
  EXPECT_EQ(describe_json_value(Json::array()), "sequence");
  EXPECT_EQ(describe_json_value(Json::object()), "map");
}

// A text of any length in the wrong place gives a short failure that quotes its start.
TEST(Args, LongTextsAreQuotedByTheirStart) {
  const std::string huge(1 << 20, 'x');
  const std::string start = std::string(64, 'x') + "…";
  Json args = {{"confirmed", huge}, {"mode", huge}};
  auto boolean = Args(args, "configure").boolean("confirmed");
  ASSERT_FALSE(boolean);
  EXPECT_EQ(boolean.error(), "invalid args `confirmed` for command `configure`: invalid type: string \"" + start +
                                 "\", expected a boolean");
  auto variant = Args(args, "demo").one_of("mode", {"a", "b"});
  ASSERT_FALSE(variant);
  EXPECT_EQ(variant.error(),
            "invalid args `mode` for command `demo`: unknown variant `" + start + "`, expected `a` or `b`");
  Json keyed = {{"mode", {{huge, nullptr}}}};
  variant = Args(keyed, "demo").one_of("mode", {"a", "b"});
  ASSERT_FALSE(variant);
  EXPECT_EQ(variant.error(),
            "invalid args `mode` for command `demo`: unknown variant `" + start + "`, expected `a` or `b`");
}

TEST(Args, EnumerationOfThreeNamesListsThemAll) {
  Json args = {{"mode", "d"}};
  auto result = Args(args, "demo").one_of("mode", {"a", "b", "c"});
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(),
            "invalid args `mode` for command `demo`: unknown variant `d`, expected one of `a`, `b`, `c`");
}

}  // namespace
}  // namespace rz::lib
