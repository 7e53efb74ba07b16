// The lossless JSON editor: both grammars, decoded lookups, and edits that change only their
// own bytes in the document's own layout.
#include <gtest/gtest.h>

#include "config/documents/json_document.h"

namespace rz::config {
namespace {

// Each text is read in both modes. Relaxed adds comments, unquoted names (digits included) and one
// trailing comma; a doubled comma, a comma with nothing before it, single quotes and a blank text
// fail in both. A byte-order mark is accepted in both.
TEST(DocumentsJsonTest, RelaxedAllowancesAreSwitches) {
  struct Case {
    const char* text;
    bool strict;
    bool relaxed;
  };
  const Case cases[] = {
      {"{\"a\": 1}", true, true},
      {"// c\n{\"a\": 1 /* b */}", false, true},
      {"{a: 1, 2: 3}", false, true},
      {"{\"a\": [1, 2,],}", false, true},
      {"{\"a\": 1,,}", false, false},
      {"{,}", false, false},
      {"[1 2]", false, false},
      {"/* open", false, false},
      {"{\"a\": 1} x", false, false},
      {"\xEF\xBB\xBF{}", true, true},
      {"{\"a\": \"\xC3\x28\"}", false, false},  // not UTF-8
      {"{'a': 1}", false, false},
      {"", false, false},
      {"  ", false, false},
      {"{a: tru}", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(JsonDocument::parse(c.text, JsonMode::Strict).has_value(), c.strict) << c.text;
    EXPECT_EQ(JsonDocument::parse(c.text, JsonMode::Relaxed).has_value(), c.relaxed) << c.text;
  }
}

TEST(DocumentsJsonTest, NamesAndStringsAreLookedUpDecoded) {
  // The first name is written as an escape and the second without quotes, so a lookup by raw
  // source text would miss the first.
  auto doc =
      JsonDocument::parse("{\"\\u0061\": \"x\\ny\", b: \"\\ud800\", \"c\": \"\\ud83d\\ude00\"}", JsonMode::Relaxed);
  ASSERT_TRUE(doc.has_value()) << doc.error().text();
  const JsonNode* a = doc->root().find("a");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->text, "x\ny");
  // A string that cannot be decoded does not make the document unreadable: the node is found, and
  // only its text is absent.
  const JsonNode* b = doc->root().find("b");
  ASSERT_NE(b, nullptr);
  EXPECT_FALSE(b->text.has_value());  // a lone surrogate doesn't decode
  // The two escapes are a surrogate pair and must join into one code point of four UTF-8 bytes.
  EXPECT_EQ(doc->root().find("c")->text, "\xF0\x9F\x98\x80");
  // Members keep their order in the source, so index 1 is b, the one written without quotes.
  EXPECT_EQ(doc->root().members[1].quoted, false);
}

TEST(DocumentsJsonTest, DeepNestingIsRefusedNotFatal) {
  // A parser that recursed once for each of these brackets could run out of stack, so parse has to
  // come back with an error instead.
  std::string deep(100000, '[');
  EXPECT_FALSE(JsonDocument::parse(deep, JsonMode::Strict).has_value());
}

TEST(DocumentsJsonTest, QuotingEscapesOnlyBackslashQuoteAndControls) {
  EXPECT_EQ(json_quote("a\\b\"c"), "\"a\\\\b\\\"c\"");
  EXPECT_EQ(json_quote("\x01\n\x1f"), "\"\\u0001\\u000a\\u001f\"");
  // Slash, DEL and text beyond ASCII go through unescaped.
  EXPECT_EQ(json_quote("模型/é\x7f"), "\"模型/é\x7f\"");
}

// One edit checked byte for byte. The mode has to be Relaxed for rows whose text holds comments or
// a trailing comma, since Strict would refuse them before the edit.
struct EditCase {
  const char* name;
  const char* before;
  JsonMode mode;
  const char* after;
};

// Appends "n": 1 to the root object.
TEST(DocumentsJsonTest, AppendPropertyFollowsTheDocument) {
  // The new comma goes straight after the last value, ahead of any comment there, and the new
  // member goes below that comment. A comma already present is used again and none is added after
  // "n". The indent is taken from the document (tab, two or four spaces) and is two spaces where a
  // one-line or empty object gives no hint; such an object is spread over lines.
  const EditCase cases[] = {
      {"multi-line", "{\n  \"a\": 1\n}\n", JsonMode::Strict, "{\n  \"a\": 1,\n  \"n\": 1\n}\n"},
      {"tabs and CRLF", "{\r\n\t\"a\": 1\r\n}", JsonMode::Strict, "{\r\n\t\"a\": 1,\r\n\t\"n\": 1\r\n}"},
      {"line comment after the last value", "{\n  \"a\": 1 // one\n}", JsonMode::Relaxed,
       "{\n  \"a\": 1, // one\n  \"n\": 1\n}"},
      {"trailing comma", "{\n  \"a\": 1, // one\n}", JsonMode::Relaxed, "{\n  \"a\": 1, // one\n  \"n\": 1\n}"},
      {"one line spreads", "{\"a\": 1, \"b\": 2}", JsonMode::Strict, "{\n  \"a\": 1,\n  \"b\": 2,\n  \"n\": 1\n}"},
      {"empty", "{}", JsonMode::Strict, "{\n  \"n\": 1\n}"},
      {"empty with comment", "{ // c\n}", JsonMode::Relaxed, "{ // c\n  \"n\": 1\n}"},
      {"unit from a deeper object", "{\n    \"a\": {\n        \"b\": 1\n    }\n}", JsonMode::Strict,
       "{\n    \"a\": {\n        \"b\": 1\n    },\n    \"n\": 1\n}"},
      {"byte-order mark", "\xEF\xBB\xBF{\n  \"a\": 1\n}", JsonMode::Strict,
       "\xEF\xBB\xBF{\n  \"a\": 1,\n  \"n\": 1\n}"},
      {"block comment before close", "{\n  \"a\": 1\n  /* end */\n}", JsonMode::Relaxed,
       "{\n  \"a\": 1,\n  \"n\": 1\n  /* end */\n}"},
      {"block comment after the last value running onto the next line", "{\n  \"a\": 1 /* x\n  */\n}\n",
       JsonMode::Relaxed, "{\n  \"a\": 1, /* x\n  */\n  \"n\": 1\n}\n"},
      {"two comments after the last value, the first over two lines", "{\n  \"a\": 1 /* x\n */ // y\n}",
       JsonMode::Relaxed, "{\n  \"a\": 1, /* x\n */ // y\n  \"n\": 1\n}"},
  };
  for (const EditCase& c : cases) {
    auto doc = JsonDocument::parse(c.before, c.mode);
    ASSERT_TRUE(doc.has_value()) << c.name;
    // The empty path means the root object.
    ASSERT_TRUE(doc->append_property({}, "n", 1)) << c.name;
    EXPECT_EQ(doc->text(), c.after) << c.name;
  }
}

TEST(DocumentsJsonTest, ReplaceValueKeepsNameCommentsAndSpacing) {
  auto doc = JsonDocument::parse("{\n  /* keep */ 'x': 1,\n  b  :   [1,\n 2] , // tail\n}", JsonMode::Relaxed);
  EXPECT_FALSE(doc.has_value());  // single quotes are not part of the grammar
  doc = JsonDocument::parse("{\n  /* keep */ x: 1,\n  b  :   [1,\n 2] , // tail\n}", JsonMode::Relaxed);
  ASSERT_TRUE(doc.has_value());
  // Only the bytes of the value change: the two-line array gives way to "new", while the wide
  // spacing around the colon and before the comma stays.
  ASSERT_TRUE(doc->set_property({}, "b", "new"));
  EXPECT_EQ(doc->text(), "{\n  /* keep */ x: 1,\n  b  :   \"new\" , // tail\n}");
  Value object = Value::object();
  // "k" is set before "e" and has to be written first, so the order of insertion counts and not
  // the alphabet.
  object["k"] = "v";
  object["e"] = Value::array();
  // This second edit works on the document the first one left, so the tree has to match the
  // changed text. The object is laid out over lines at the member's own depth, and the empty array
  // stays as [].
  ASSERT_TRUE(doc->set_property({}, "x", object));
  EXPECT_EQ(doc->text(), "{\n  /* keep */ x: {\n    \"k\": \"v\",\n    \"e\": []\n  },\n  b  :   \"new\" , // tail\n}");
}

TEST(DocumentsJsonTest, ArrayAppendAndRemove) {
  struct Case {
    const char* before;
    int remove;  // index to remove, or -1 to append "z"
    const char* after;
  };
  // Appending copies the separator in use ("," or ", ") and keeps a trailing comma if the array
  // had one. Removing takes exactly one comma along: the one after the element, or for the last
  // element the one before it, even with a comment in between. With a trailing comma present, the
  // earlier comma stays and serves as the trailing one.
  const Case cases[] = {
      {"[\"a\", \"b\"]", -1, "[\"a\", \"b\", \"z\"]"},
      {"[\"a\",\"b\"]", -1, "[\"a\",\"b\",\"z\"]"},
      {"[]", -1, "[\"z\"]"},
      {"[\"a\"]", -1, "[\"a\", \"z\"]"},
      {"[\n  \"a\"\n]", -1, "[\n  \"a\",\n  \"z\"\n]"},
      {"[\n  \"a\" // c\n]", -1, "[\n  \"a\", // c\n  \"z\"\n]"},
      {"[\n  \"a\",\n]", -1, "[\n  \"a\",\n  \"z\",\n]"},
      {"[\n  \"a\" /* c\n  */\n]", -1, "[\n  \"a\", /* c\n  */\n  \"z\"\n]"},
      {"[\"a\", \"b\", \"c\"]", 1, "[\"a\", \"c\"]"},
      {"[\"a\", \"b\", \"c\"]", 0, "[\"b\", \"c\"]"},
      {"[\"a\", \"b\", \"c\"]", 2, "[\"a\", \"b\"]"},
      {"[\"a\"]", 0, "[]"},
      {"[\n  \"a\"\n]", 0, "[\n]"},
      {"[\n  \"a\", // a\n  \"b\"\n]", 1, "[\n  \"a\" // a\n]"},
      {"[\n  \"a\", // a\n  \"b\",\n]", 1, "[\n  \"a\", // a\n]"},
  };
  for (const Case& c : cases) {
    auto doc = JsonDocument::parse(c.before, JsonMode::Relaxed);
    ASSERT_TRUE(doc.has_value()) << c.before;
    // The -1 has to be sorted out before the cast below, which would turn it into a huge index.
    if (c.remove < 0) {
      ASSERT_TRUE(doc->append_element({}, "z")) << c.before;
    } else {
      ASSERT_TRUE(doc->remove_element({}, static_cast<std::size_t>(c.remove))) << c.before;
    }
    EXPECT_EQ(doc->text(), c.after) << c.before;
  }
}

TEST(DocumentsJsonTest, PathsReachNestedValues) {
  auto doc = JsonDocument::parse("{\"m\": [{\"id\": \"a\"}, {\"id\": \"b\"}]}", JsonMode::Strict);
  ASSERT_TRUE(doc.has_value());
  // A string step picks a member of an object and a std::size_t step an element of an array,
  // counted from 0.
  const JsonNode* b = doc->at({std::string("m"), std::size_t{1}, std::string("id")});
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->text, "b");
  // Index 2 is one past the end of the two elements; that and an unknown name give null, not an
  // error.
  EXPECT_EQ(doc->at({std::string("m"), std::size_t{2}}), nullptr);
  EXPECT_EQ(doc->at({std::string("x")}), nullptr);
  // The path does lead to a value, but to an array, which takes no named members.
  EXPECT_FALSE(doc->append_property({std::string("m")}, "x", 1));
}

}  // namespace
}  // namespace rz::config
