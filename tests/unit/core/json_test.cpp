/*
 * Holds the two JSON readers, one giving sorted members and one keeping their order, to the same
 * rules: which texts they accept, what they do with repeated names, how deep they go and where
 * they report an error. Most tests run both readers on the same text, so a change to one that the
 * other doesn't share shows up here. The public JSON test suite gives the broad coverage. The
 * smaller tests fix what the suite leaves open, such as the nesting limit and error positions.
 */
#include "core/json.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "support/parse_refusal.h"

namespace rz {
namespace {

namespace fs = std::filesystem;

// Binary mode matters: the suite has files with invalid UTF-8, UTF-16 and bare control bytes,
// which must reach the reader unchanged.
std::string read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// What the reader does with the cases the suite leaves to the implementation: numbers beyond
// double range are refused (never turned into infinity), too-large integers become doubles,
// strings must be well-formed UTF-8 with paired surrogate escapes, a byte order mark is refused.
const std::map<std::string, bool> IMPLEMENTATION_DEFINED = {
    {"i_number_double_huge_neg_exp.json", true},
    {"i_number_huge_exp.json", false},
    {"i_number_neg_int_huge_exp.json", false},
    {"i_number_pos_double_huge_exp.json", false},
    {"i_number_real_neg_overflow.json", false},
    {"i_number_real_pos_overflow.json", false},
    {"i_number_real_underflow.json", true},
    {"i_number_too_big_neg_int.json", true},
    {"i_number_too_big_pos_int.json", true},
    {"i_number_very_big_negative_int.json", true},
    {"i_object_key_lone_2nd_surrogate.json", false},
    {"i_string_1st_surrogate_but_2nd_missing.json", false},
    {"i_string_1st_valid_surrogate_2nd_invalid.json", false},
    {"i_string_UTF-16LE_with_BOM.json", false},
    {"i_string_UTF-8_invalid_sequence.json", false},
    {"i_string_UTF8_surrogate_U+D800.json", false},
    {"i_string_incomplete_surrogate_and_escape_valid.json", false},
    {"i_string_incomplete_surrogate_pair.json", false},
    {"i_string_incomplete_surrogates_escape_valid.json", false},
    {"i_string_invalid_lonely_surrogate.json", false},
    {"i_string_invalid_surrogate.json", false},
    {"i_string_invalid_utf-8.json", false},
    {"i_string_inverted_surrogates_U+1D11E.json", false},
    {"i_string_iso_latin_1.json", false},
    {"i_string_lone_second_surrogate.json", false},
    {"i_string_lone_utf8_continuation_byte.json", false},
    {"i_string_not_in_unicode_range.json", false},
    {"i_string_overlong_sequence_2_bytes.json", false},
    {"i_string_overlong_sequence_6_bytes.json", false},
    {"i_string_overlong_sequence_6_bytes_null.json", false},
    {"i_string_truncated-utf-8.json", false},
    {"i_string_utf16BE_no_BOM.json", false},
    {"i_string_utf16LE_no_BOM.json", false},
    {"i_structure_500_nested_arrays.json", true},
    {"i_structure_UTF-8_BOM_empty_object.json", false},
};

// The suite puts the expected outcome in the file name: "y_" must be accepted, "n_" must be
// refused, and "i_" is left to the reader, so those outcomes come from the table above.
TEST(JsonReader, FollowsTheJsonTestSuite) {
  const fs::path dir = fs::path(RAZOZUZ_TESTDATA_DIR) / "json-test-suite" / "test_parsing";
  int checked = 0;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    const std::string text = read_all(entry.path());
    bool expected;
    if (name.starts_with("y_")) {
      expected = true;
    } else if (name.starts_with("n_")) {
      expected = false;
    } else {
      auto it = IMPLEMENTATION_DEFINED.find(name);
      // A file with neither prefix and no entry in the table stops the test, so an addition to the
      // suite needs a recorded decision.
      ASSERT_NE(it, IMPLEMENTATION_DEFINED.end()) << "no recorded outcome for " << name;
      expected = it->second;
    }
    // Allow has to come before Refuse: the next line sets "expected" to false for the rest of the
    // file's run and nothing sets it back. A file such as y_object_duplicated_key.json is thus
    // accepted in the first round and refused in the second.
    for (auto duplicates : {Duplicates::Allow, Duplicates::Refuse}) {
      if (duplicates == Duplicates::Refuse && name.find("duplicated_key") != std::string::npos) expected = false;
      auto sorted = parse_json(text, duplicates);
      auto ordered = parse_ordered_json(text, duplicates);
      EXPECT_EQ(sorted.has_value(), expected) << name << (sorted ? "" : ": " + sorted.error().text());
      EXPECT_EQ(ordered.has_value(), expected) << name;
      if (!sorted) {
        // Each refusal has to say why.
        EXPECT_FALSE(sorted.error().what.empty()) << name;
      }
    }
    ++checked;
  }
  // Without this, a directory with no files in it would pass, as the loop would check nothing.
  EXPECT_GT(checked, 300);
}

TEST(JsonReader, RefusesRepeatedNamesAtAnyDepthWhenAsked) {
  const char* repeated[] = {
      R"({"a":1,"a":2})",
      R"({"a":1,"b":{"c":1,"c":1}})",
      R"([{"x":null},{"y":[{"z":1,"z":1}]}])",
      R"({"a":1,"\u0061":2})",  // two spellings of one name
      R"({"é":1,"\u00e9":2})",
      R"({"":1,"":2})",
  };
  for (const char* text : repeated) {
    auto refused = parse_json(text, Duplicates::Refuse);
    ASSERT_FALSE(refused) << text;
    EXPECT_NE(refused.error().what.find("duplicate"), std::string::npos) << refused.error().text();
    EXPECT_FALSE(parse_ordered_json(text, Duplicates::Refuse)) << text;
    EXPECT_TRUE(parse_json(text, Duplicates::Allow)) << text;
    EXPECT_TRUE(parse_ordered_json(text, Duplicates::Allow)) << text;
  }
  // The same name in sibling objects or at different depths is no repetition.
  for (const char* text : {R"([{"a":1},{"a":2}])", R"({"a":{"a":{"a":1}}})", R"({"a":1,"A":2})"}) {
    // Names are compared within one object only, and by case, so "a" and "A" are two names.
    EXPECT_TRUE(parse_json(text, Duplicates::Refuse)) << text;
    EXPECT_TRUE(parse_ordered_json(text, Duplicates::Refuse)) << text;
  }
}

TEST(JsonReader, AllowedRepetitionKeepsTheLastValue) {
  EXPECT_EQ(*parse_json(R"({"a":1,"b":0,"a":2})", Duplicates::Allow), Json::parse(R"({"a":2,"b":0})"));
  auto ordered = parse_ordered_json(R"({"a":1,"b":0,"a":2})", Duplicates::Allow);
  ASSERT_TRUE(ordered);
  EXPECT_EQ((*ordered)["a"], 2);
  // The ordered kind must also replace the earlier "a" and not keep both members, which would give
  // a size of 3.
  EXPECT_EQ(ordered->size(), 2u);
}

TEST(JsonReader, KeepsMemberOrderOfEachKind) {
  const char* text = R"({"b":1,"a":2,"é":3,"Z":4})";
  EXPECT_EQ(parse_ordered_json(text, Duplicates::Refuse)->dump(), R"({"b":1,"a":2,"é":3,"Z":4})");
  // The sorted kind orders names by their bytes: Z is 0x5a, a is 0x61, b is 0x62, and é starts
  // with 0xc3.
  EXPECT_EQ(parse_json(text, Duplicates::Refuse)->dump(), R"({"Z":4,"a":2,"b":1,"é":3})");
}

// White space around the value is fine, anything else after it isn't. 1e400 is refused because it
// lies beyond the range of a double, about 1.8e308. The lone 0xC3 starts a two-byte UTF-8
// character that never ends. The text with a NUL gives its length, as the literal alone would be
// cut short there.
TEST(JsonReader, TakesExactlyOneValue) {
  const std::pair<std::string_view, bool> cases[] = {
      {" \t\r\n{\"a\":[1,2]} \n", true},
      {"\"text\"", true},
      {"0", true},
      {"", false},
      {"   ", false},
      {"{} {}", false},
      {"[1] x", false},
      {"{}\xC2\xA0", false},      // only JSON white space around the value
      {"\xEF\xBB\xBF{}", false},  // byte order mark
      {"{\"a\":1,}", false},
      {"// c\n{}", false},
      {std::string_view("{}\0", 3), false},
      {"[1e400]", false},
      {"[\"\xC3\"]", false},
  };
  for (auto [text, ok] : cases) {
    // PrintToString escapes control bytes, so a failing case can be told apart in the output.
    EXPECT_EQ(parse_json(text, Duplicates::Allow).has_value(), ok) << testing::PrintToString(std::string(text));
  }
}

TEST(JsonReader, RefusesNestingBeyondItsLimit) {
  auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  // Pins the limit from both sides: 1000 levels pass, 1001 don't, and the error must name the
  // nesting.
  EXPECT_TRUE(parse_json(nested(1000), Duplicates::Refuse));
  auto deep = parse_json(nested(1001), Duplicates::Refuse);
  ASSERT_FALSE(deep);
  EXPECT_NE(deep.error().what.find("nesting"), std::string::npos);
  // Far beyond the limit the reader still has to return an error, also when no bracket is ever
  // closed.
  EXPECT_FALSE(parse_ordered_json(std::string(100000, '['), Duplicates::Allow));
  EXPECT_FALSE(parse_json(std::string(50000, '{'), Duplicates::Refuse));
}

// A position is the byte offset from 0, then line and column from 1. Columns count characters, not
// bytes: in the Chinese text each of the two characters takes three bytes, so '@' is at offset 11
// but in column 8. A truncated text is reported just past its end: 11 bytes give offset 11, column
// 12. A repeated name is reported where its second spelling starts, also when escapes make it
// harder to find that start.
TEST(JsonReader, SaysWhereItStops) {
  const std::vector<test::Refusal> cases = {
      {"a truncated text", R"({"a": [1, 2)", "unexpected end of input", TextPosition{11, 1, 12}},
      {"a bad token on line 3", "{\n  \"a\": 1,\n  \"b\": x1\n}", "invalid literal", TextPosition{19, 3, 8}},
      {"after a Chinese text", R"(["模型", @])", "invalid literal", TextPosition{11, 1, 8}},
      {"a repeated member, at its name", "{\n  \"a\": 1,\n  \"a\": 2\n}", "duplicate object member name \"a\"",
       TextPosition{14, 3, 3}},
      {"a repeated name with an escaped quote", R"({"a\"b":1,"a\"b":2})", "duplicate object member name",
       TextPosition{10, 1, 11}},
      {"a repeated name ending in a backslash", R"({"a\\":1,"a\\":2})", "duplicate object member name",
       TextPosition{9, 1, 10}},
      {"a NUL byte", std::string("[1,\n\0]", 6), "NUL byte", TextPosition{4, 2, 1}},
      {"a byte order mark", "\xEF\xBB\xBF{}", "byte order mark", TextPosition{0, 1, 1}},
      {"one level too deep, at its bracket", std::string(1001, '[') + std::string(1001, ']'), "nesting deeper",
       TextPosition{1000, 1, 1001}},
  };
  for (const auto& c : cases) {
    // Both readers must give the same message and the same position.
    test::expect_refusal(parse_json(c.text, Duplicates::Refuse), c);
    test::expect_refusal(parse_ordered_json(c.text, Duplicates::Refuse), c);
  }
  EXPECT_EQ(parse_json("[1,\n 2,]", Duplicates::Allow).error().text(),
            "syntax error while parsing value - unexpected ']'; expected '[', '{', or a literal at line 2, column 4");
  // Only the names the rule keeps unique are refused, at the repeated one.
  auto unique = parse_json_unique("{\"a\":1,\"b\":{\"a\":1,\"a\":2}}",
                                  [](std::span<const std::string> path, auto) { return path.size() == 1; });
  ASSERT_FALSE(unique);
  // The rule sees the path of the object that holds the names. The inner object's path is {"b"},
  // of size 1, so its second "a" at offset 18 is refused. The outer "a" at offset 1 belongs to
  // another object and doesn't count.
  EXPECT_EQ(unique.error().at, (TextPosition{18, 1, 19}));
}

}  // namespace
}  // namespace rz
