#include "core/text.h"

#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <vector>

namespace rz {
namespace {

TEST(Utf8, AcceptsWellFormedText) {
  const std::string_view accepted[] = {
      "",
      "plain",
      "\xC2\x80",
      "\xDF\xBF",
      "\xE0\xA0\x80",
      "\xED\x9F\xBF",
      "\xEE\x80\x80",
      "\xEF\xBF\xBF",
      "\xF0\x90\x80\x80",
      "\xF4\x8F\xBF\xBF",
      "中文 配置",
      std::string_view("a\0b", 3),
  };
  for (auto text : accepted) EXPECT_TRUE(is_valid_utf8(text)) << text;
}

TEST(Utf8, RefusesIllFormedText) {
  const char* refused[] = {
      "\x80",              // lone continuation
      "\xC0\x80",          // overlong NUL
      "\xC1\xBF",          // overlong
      "\xE0\x9F\xBF",      // overlong three-byte
      "\xF0\x8F\xBF\xBF",  // overlong four-byte
      "\xED\xA0\x80",      // surrogate D800
      "\xED\xBF\xBF",      // surrogate DFFF
      "\xF4\x90\x80\x80",  // above U+10FFFF
      "\xF5\x80\x80\x80",
      "\xFE",
      "\xFF",
      "\xE4\xB8",  // truncated
      "a\xC3",     // truncated at the end
      "\xC3\x28",  // bad continuation
      "\xEF\xBB",
  };
  for (const char* text : refused) {
    EXPECT_FALSE(is_valid_utf8(text)) << testing::PrintToString(text);
    EXPECT_FALSE(decode_utf8(text)) << testing::PrintToString(text);
  }
}

TEST(Utf8, DecodesAndEncodes) {
  EXPECT_EQ(decode_utf8("a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80"), std::u32string(U"a\u00E9\u4E2D\U0001F600"));
  const char32_t points[] = {0, 0x7f, 0x80, 0x7ff, 0x800, 0xd7ff, 0xe000, 0xfffd, 0xffff, 0x10000, 0x10ffff};
  for (char32_t cp : points) {
    auto encoded = encode_utf8(cp);
    EXPECT_EQ(decode_utf8(encoded), std::u32string(1, cp)) << static_cast<unsigned>(cp);
  }
  EXPECT_EQ(encode_utf8(0xd800), "\xEF\xBF\xBD");
  EXPECT_EQ(encode_utf8(0x110000), "\xEF\xBF\xBD");
  // The generalized form keeps a surrogate (a lone one of a Windows name) as its three bytes.
  std::string generalized;
  append_utf8(generalized, 0xd800);
  append_utf8(generalized, 0xdfff);
  append_utf8(generalized, 0x110000);
  EXPECT_EQ(generalized, "\xED\xA0\x80\xED\xBF\xBF\xEF\xBF\xBD");
}

TEST(WhiteSpace, IsExactlyTheUnicodeProperty) {
  const char32_t expected[] = {0x09,   0x0a,   0x0b,   0x0c,   0x0d,   0x20,   0x85,   0xa0,   0x1680,
                               0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005, 0x2006, 0x2007, 0x2008,
                               0x2009, 0x200a, 0x2028, 0x2029, 0x202f, 0x205f, 0x3000};
  std::u32string found;
  for (char32_t cp = 0; cp <= 0x10ffff; ++cp)
    if (is_unicode_white_space(cp)) found += cp;
  EXPECT_EQ(found, std::u32string(std::begin(expected), std::end(expected)));
  // Not white space though often mistaken for it.
  for (char32_t cp : {0x180e, 0x200b, 0xfeff, 0x1c, 0x00}) EXPECT_FALSE(is_unicode_white_space(cp));
}

TEST(WhiteSpace, TrimsBothEnds) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"", ""},
      {"  \t\r\n", ""},
      {" a b ", "a b"},
      {"\xE3\x80\x80key\xE3\x80\x80", "key"},                      // ideographic space
      {"\xC2\xA0\xE2\x80\xAF x \xC2\x85", "x"},                    // NBSP, narrow NBSP, NEL
      {"\xE2\x80\x8Bx\xE2\x80\x8B", "\xE2\x80\x8Bx\xE2\x80\x8B"},  // zero width space is kept
      {"\xEF\xBB\xBFx ", "\xEF\xBB\xBFx"},                         // BOM is not white space
      {"\xE4\xB8\xAD ", "\xE4\xB8\xAD"},
      {"x \x80", "x \x80"},  // stops at an ill-formed byte
      {"\xA0 x", "\xA0 x"},
  };
  for (auto [in, out] : cases) EXPECT_EQ(trim_unicode_white_space(in), out) << testing::PrintToString(std::string(in));
}

TEST(AsciiHelpers, TrimAndLower) {
  EXPECT_EQ(trim_ascii_white_space(" \t\v\f\r\nab c\n"), "ab c");
  EXPECT_EQ(trim_ascii_white_space("\xC2\xA0x\xC2\xA0"), "\xC2\xA0x\xC2\xA0");
  EXPECT_EQ(to_ascii_lower("HeLLo-ÄÖ_Z"), "hello-ÄÖ_z");
}

TEST(AsciiHelpers, EqualIgnoringCaseFoldsOnlyAsciiLetters) {
  struct Case {
    std::string_view a, b;
    bool equal;
  };
  const std::vector<Case> cases = {
      {"Content-Length", "content-length", true},
      {".HTML", ".html", true},
      {"ABCdef09", "abcDEF09", true},
      {"", "", true},
      {"a", "ab", false},
      {"[", "{", false},  // 0x5B is not 0x7B
      {"@", "`", false},
      {"Ä", "ä", false},
  };
  for (const auto& c : cases) EXPECT_EQ(equal_ignoring_ascii_case(c.a, c.b), c.equal) << c.a << " " << c.b;
  static_assert(equal_ignoring_ascii_case("WorkBuddy", "workbuddy"));
}

// Each writer's escapes, so that the files each one writes keep their bytes.
TEST(Quoting, EachStyleKeepsItsEscapes) {
  struct Case {
    std::string_view text;
    QuoteEscapes escapes;
    std::string_view quoted;
  };
  const std::string_view controls("a\"b\\c\b\t\n\f\r\x01\x1f\x7f模型");
  const std::vector<Case> cases = {
      {controls, QuoteEscapes::JsonHex, "\"a\\\"b\\\\c\\u0008\\u0009\\u000a\\u000c\\u000d\\u0001\\u001f\x7f模型\""},
      {controls, QuoteEscapes::JsonShort, "\"a\\\"b\\\\c\\b\\t\\n\\f\\r\\u0001\\u001f\x7f模型\""},
      {controls, QuoteEscapes::Toml, "\"a\\\"b\\\\c\\b\\t\\n\\f\\r\\u0001\\u001F\\u007F模型\""},
      {"", QuoteEscapes::JsonHex, "\"\""},
  };
  for (const auto& c : cases) {
    std::string out = "[";
    append_quoted(out, c.text, c.escapes);
    EXPECT_EQ(out, "[" + std::string(c.quoted)) << static_cast<int>(c.escapes);
  }
}

}  // namespace
}  // namespace rz

namespace rz {
namespace {

TEST(ParseDecimal, SourceNumbersWhateverTheLocale) {
  const std::vector<std::pair<const char*, std::optional<double>>> cases = {
      {"1.5", 1.5},
      {"-0.25", -0.25},
      {"+2e3", 2000.0},
      {"6.02E-1", 0.602},
      {"7", 7.0},
      {"", std::nullopt},
      {"1,5", std::nullopt},
      {"1.5x", std::nullopt},
      {"++1", std::nullopt},
      {" 1", std::nullopt},
      {"inf", std::numeric_limits<double>::infinity()},
      {"1e400", std::numeric_limits<double>::infinity()},
      {"-1e400", -std::numeric_limits<double>::infinity()},
      {"1e-400", 0.0},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(parse_decimal(text), expected) << text;
}

}  // namespace
}  // namespace rz
