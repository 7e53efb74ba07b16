// The lossless TOML editor: tables of every form, values kept as written, and edits that
// change only their own lines or members.
#include <gtest/gtest.h>

#include <functional>

#include "config/documents/toml_document.h"
#include "writer_support.h"

namespace rz::config {
namespace {

// One text makes a table in each way TOML allows. Form tells how a table came to be: by a dotted
// key, by its own header, or implicitly as the parent in [imp.sub]. Kind tells inline tables and
// arrays of tables from the rest.
TEST(DocumentsTomlTest, TablesOfEveryFormAreFound) {
  auto doc = TomlDocument::parse(
      "top = 1\n"
      "dot.ted = \"d\"\n"
      "inl = { a.b = 2, c = [1, {x = 1}] }\n"
      "[imp.sub]\n"
      "[[aot]]\n"
      "k = 1979-05-27T07:32:00Z\n"
      "['quoted key']\n");
  ASSERT_TRUE(doc.has_value()) << doc.error().text();
  const TomlNode& root = doc->root();
  EXPECT_EQ(root.get("dot")->form, TableForm::Dotted);
  EXPECT_EQ(root.get("inl")->kind, TomlKind::InlineTable);
  // A dotted key inside an inline table makes a Dotted table too, so a has that form although its
  // parent is inline.
  EXPECT_EQ(root.get("inl")->get("a")->form, TableForm::Dotted);
  EXPECT_EQ(root.get("imp")->form, TableForm::Implicit);
  EXPECT_EQ(root.get("imp")->get("sub")->form, TableForm::Header);
  EXPECT_EQ(root.get("aot")->kind, TomlKind::ArrayOfTables);
  // The trailing Z gives the date and time an offset, and with it this kind.
  EXPECT_EQ(root.get("aot")->elements[0]->get("k")->kind, TomlKind::OffsetDateTime);
  // Paths take the decoded key, without the quotes of the header.
  EXPECT_NE(doc->table({"quoted key"}), nullptr);
  EXPECT_EQ(doc->find({"dot"}, "ted")->text, "d");
  EXPECT_EQ(doc->table({"top"}), nullptr);  // a value, not a table
}

TEST(DocumentsTomlTest, RepeatedKeysAndTablesAreRefused) {
  // The repeats cross forms on purpose: a header cannot reopen a table made by dotted keys or an
  // inline one, and "a" in quotes is the same key as a. The texts with a lone carriage return and
  // a raw control character are refused for their bytes alone.
  for (const char* text : {"a = 1\na = 2\n", "[t]\n[t]\n", "a.b = 1\n[a]\n", "t = {}\n[t]\n", "\"a\" = 1\na = 2\n",
                           "a = 1\r", "a = \"\x01\"\n", "[a]\nb.c = 1\n[a.b]\n"}) {
    EXPECT_FALSE(TomlDocument::parse(text).has_value()) << text;
  }
  // Numbers the tools themselves would not read: beyond a double, or over 126 characters.
  for (std::string text :
       {std::string("a = 1e400\n"), std::string("a = -1.5e309\n"), "a = 1." + std::string(125, '0') + "\n"}) {
    // The last text is "1." and 125 zeros, 127 characters in all, so it is one over the limit.
    EXPECT_FALSE(TomlDocument::parse(text).has_value()) << text;
  }
  // Too small for a double is no reason to refuse, unlike too large. The second number has 125
  // characters and stays within the limit.
  EXPECT_TRUE(TomlDocument::parse("a = 1e-400\nb = 1." + std::string(123, '0') + "\n").has_value());
  // Nor a leap second, in any of the three forms that carry a time.
  for (const char* text : {"a = 23:59:60\n", "a = 9999-12-31 23:59:60\n", "a = 2016-12-31T23:59:60Z\n"}) {
    EXPECT_FALSE(TomlDocument::parse(text).has_value()) << text;
  }
  // The last ordinary second of a day and the year 0000 are both accepted.
  EXPECT_TRUE(TomlDocument::parse("a = 23:59:59\nb = 0000-12-31\n").has_value());
  // Fractional seconds: up to 64 digits are read, more are refused.
  const std::pair<std::string, std::string> forms[] = {
      {"a = 07:30:00.", "\n"}, {"a = 1979-05-27T07:30:00.", "Z\n"}, {"a = 1979-05-27 07:30:00.", "\n"}};
  for (const auto& [before, after] : forms) {
    // 64 and 65 sit on either side of the limit, so a limit that is off by one fails here.
    for (std::size_t digits : {std::size_t(1), std::size_t(64), std::size_t(65), std::size_t(98)}) {
      std::string text = before + std::string(digits, '3') + after;
      EXPECT_EQ(TomlDocument::parse(text).has_value(), digits <= 64) << text;
    }
  }
}

// One call of set and the whole text expected after it. An empty table path means the root.
struct SetCase {
  const char* name;
  const char* before;
  TomlPath table;
  const char* key;
  TomlScalar value;
  const char* after;
};

TEST(DocumentsTomlTest, SetReplacesOrInserts) {
  // A new key goes after the last key of its table, above comments that trail it; a root without
  // keys gets it above the comment that belongs to the first header. A missing table goes after
  // its siblings, or at the end if it has none, with a blank line between sections. Inside an
  // inline table it becomes a dotted member such as b.k, because no header can reach in there.
  // Line breaks follow the text, and a key with a space is quoted in the header.
  const SetCase cases[] = {
      {"spacing and comment stay",
       "model   =  \"old\"   # note\n",
       {},
       "model",
       std::string("new"),
       "model   =  \"new\"   # note\n"},
      {"literal string replaced", "model = 'old'\n", {}, "model", std::string("a\"b"), "model = \"a\\\"b\"\n"},
      {"array replaced", "model = [1,\n  2]  # c\n", {}, "model", true, "model = true  # c\n"},
      {"inline table replaced", "model = { a = 1 }\n", {}, "model", std::string("m"), "model = \"m\"\n"},
      {"root after its last key",
       "# head\na = 1\n\n[t]\nx = 1\n",
       {},
       "k",
       std::string("v"),
       "# head\na = 1\nk = \"v\"\n\n[t]\nx = 1\n"},
      {"root without keys, above the comments of the first header",
       "# top\n\n# about t\n[t]\n",
       {},
       "k",
       true,
       "# top\n\nk = true\n\n# about t\n[t]\n"},
      {"empty text", "", {}, "k", std::string("v"), "k = \"v\"\n"},
      {"no final line break", "a = 1", {}, "k", std::int64_t{2}, "a = 1\nk = 2\n"},
      {"CRLF", "a = 1\r\n[t]\r\n", {"t"}, "k", true, "a = 1\r\n[t]\r\nk = true\r\n"},
      {"header table after its last key",
       "[t]\nx = 1\n# trailing\n\n[u]\n",
       {"t"},
       "k",
       true,
       "[t]\nx = 1\nk = true\n# trailing\n\n[u]\n"},
      {"dotted table", "a.x = 1\nb = 2\n", {"a"}, "k", true, "a.x = 1\na.k = true\nb = 2\n"},
      {"inline table", "t = { x = 1 }\n", {"t"}, "k", true, "t = { x = 1, k = true }\n"},
      {"empty inline table", "t = {}\n", {"t"}, "k", true, "t = { k = true }\n"},
      {"dotted inside inline", "t = { a.x = 1 }\n", {"t", "a"}, "k", true, "t = { a.x = 1, a.k = true }\n"},
      {"implicit table gets its header", "[a.b]\nx = 1\n", {"a"}, "k", true, "[a]\nk = true\n\n[a.b]\nx = 1\n"},
      {"missing table at the end", "a = 1\n", {"p", "q r"}, "k", true, "a = 1\n\n[p.\"q r\"]\nk = true\n"},
      {"missing table after its siblings",
       "[p.a]\nx = 1\n\n[z]\n",
       {"p", "b"},
       "k",
       true,
       "[p.a]\nx = 1\n\n[p.b]\nk = true\n\n[z]\n"},
      {"missing table right before a header",
       "[p.a]\nx = 1\n[z]\n",
       {"p", "b"},
       "k",
       true,
       "[p.a]\nx = 1\n\n[p.b]\nk = true\n\n[z]\n"},
      {"missing table with CRLF", "a = 1\r\n", {"p"}, "k", true, "a = 1\r\n\r\n[p]\r\nk = true\r\n"},
      {"missing table inside an inline table",
       "p = { a = {} }\n",
       {"p", "b"},
       "k",
       true,
       "p = { a = {}, b.k = true }\n"},
  };
  for (const SetCase& c : cases) {
    auto doc = TomlDocument::parse(c.before);
    ASSERT_TRUE(doc.has_value()) << c.name << ": " << doc.error().text();
    // The status is checked before the text, so a refused edit shows its own message and not just
    // a difference in text.
    ParseStatus status = doc->set(c.table, c.key, c.value);
    ASSERT_TRUE(status.has_value()) << c.name << ": " << status.error().text();
    EXPECT_EQ(doc->text(), c.after) << c.name;
  }
}

TEST(DocumentsTomlTest, SetRefusesKeysHoldingTables) {
  // The key is a table by its own header, by a dotted key, implicitly, and as an array of tables.
  // Replacing one of these would mean dropping whole lines or sections, unlike an inline table,
  // which is a single value and may be replaced.
  for (const char* text : {"[model]\n", "model.x = 1\n", "[model.sub]\n", "[[model]]\n"}) {
    auto doc = TomlDocument::parse(text);
    ASSERT_TRUE(doc.has_value()) << text;
    EXPECT_FALSE(doc->set({}, "model", std::string("m")).has_value()) << text;
    // A refused edit has to leave the text as it was, so a caller can keep using the document.
    EXPECT_EQ(doc->text(), text);
  }
  auto doc = TomlDocument::parse("p = \"x\"\n");
  ASSERT_TRUE(doc.has_value());
  // Here p holds a string: set cannot go through it, and ensure_table cannot put a table in its
  // place.
  EXPECT_FALSE(doc->set({"p"}, "k", true).has_value());
  EXPECT_FALSE(doc->ensure_table({}, "p").has_value());
}

TEST(DocumentsTomlTest, RemoveTakesLinesMembersAndSections) {
  struct Case {
    const char* before;
    TomlPath table;
    const char* key;
    const char* after;
  };
  // A value over several lines goes with all of them. An inline member takes one comma along, and
  // the last one leaves {}. Removing a takes every a.x and a.y, even with other members in
  // between. For the blank lines beside a section, take the row with two above [p.auth] and one
  // below: the two stay and the one below goes.
  const Case cases[] = {
      {"a = 1 # c\nb = \"\"\"\nx\n\"\"\"\nc = 3\n", {}, "b", "a = 1 # c\nc = 3\n"},
      {"t = { a = 1, b = 2, c = 3 }\n", {"t"}, "a", "t = { b = 2, c = 3 }\n"},
      {"t = { a = 1, b = 2, c = 3 }\n", {"t"}, "b", "t = { a = 1, c = 3 }\n"},
      {"t = { a = 1, b = 2, c = 3 }\n", {"t"}, "c", "t = { a = 1, b = 2 }\n"},
      {"t = { a = 1 }\n", {"t"}, "a", "t = {}\n"},
      {"t = { a.x = 1, b = 2, a.y = 3 }\n", {"t"}, "a", "t = { b = 2 }\n"},
      {"[p]\nauth.cmd = \"x\"\nname = \"n\"\nauth.args = []\n", {"p"}, "auth", "[p]\nname = \"n\"\n"},
      // A section goes with one run of blank lines beside it: the one below it while one above
      // it parts it from what came before, else (none above, or the text ends) the one above.
      {"[p]\nname = \"n\"\n\n[p.auth]\ncmd = \"x\"\n\n[p.auth.sub]\ny = 1\n# after\n[q]\n",
       {"p"},
       "auth",
       "[p]\nname = \"n\"\n\n# after\n[q]\n"},
      {"[p]\nname = \"n\"\n\n[p.auth]\ncmd = \"x\"\n[q]\n", {"p"}, "auth", "[p]\nname = \"n\"\n\n[q]\n"},
      {"[p]\nname = \"n\"\n\n\n[p.auth]\ncmd = \"x\"\n\n[q]\n", {"p"}, "auth", "[p]\nname = \"n\"\n\n\n[q]\n"},
      {"[p]\nname = \"n\"\n[p.auth]\ncmd = \"x\"\n\n[q]\n", {"p"}, "auth", "[p]\nname = \"n\"\n\n[q]\n"},
      {"[p]\nname = \"n\"\n\n[p.auth]\ncmd = \"x\"\n", {"p"}, "auth", "[p]\nname = \"n\"\n"},
      {"[p]\nname = \"n\"\n\n[p.auth]\ncmd = \"x\"\n\n", {"p"}, "auth", "[p]\nname = \"n\"\n\n"},
      {"[p]\nname = \"n\"\n", {"p"}, "missing", "[p]\nname = \"n\"\n"},
      {"[p]\n", {"nope"}, "x", "[p]\n"},
  };
  for (const Case& c : cases) {
    auto doc = TomlDocument::parse(c.before);
    ASSERT_TRUE(doc.has_value()) << c.before;
    // A key or table that is not there counts as removed: the call succeeds and the text stays the
    // same.
    ASSERT_TRUE(doc->remove(c.table, c.key).has_value()) << c.before;
    EXPECT_EQ(doc->text(), c.after) << c.before;
  }
}

TEST(DocumentsTomlTest, EnsureTableWritesOnlyInsideInlineTables) {
  auto doc = TomlDocument::parse("a = 1\n");
  ASSERT_TRUE(doc.has_value());
  // For ordinary tables ensure_table succeeds without writing a header, so an empty table leaves
  // no trace in the text. The next call can name p as a parent although p has no line of its own.
  ASSERT_TRUE(doc->ensure_table({}, "p"));
  ASSERT_TRUE(doc->ensure_table({"p"}, "q"));
  EXPECT_EQ(doc->text(), "a = 1\n");
  // The first key brings the header with it, and only [p.q]: the parent stays implicit and gets no
  // header.
  ASSERT_TRUE(doc->set({"p", "q"}, "k", true));
  EXPECT_EQ(doc->text(), "a = 1\n\n[p.q]\nk = true\n");

  doc = TomlDocument::parse("p = { x = 1 }\n");
  ASSERT_TRUE(doc.has_value());
  // An inline table has no headers to put off, so the empty member is written at once.
  ASSERT_TRUE(doc->ensure_table({"p"}, "q"));
  EXPECT_EQ(doc->text(), "p = { x = 1, q = {} }\n");
}

// Edits patch the tree instead of reading the whole text again, and after each one the patched
// tree is compared with the tree of a fresh parse. The text has forty sections, so an edit in the
// middle has many others behind it whose places in the text move.
TEST(DocumentsTomlTest, EditsRereadOnlyTheSectionTheyChange) {
  std::string text = "\xEF\xBB\xBF# top\nmodel = \"m\"  # note\nplain = { a = 1, b.c = 2 }\n\n";
  for (int i = 0; i < 40; ++i) {
    text += "[projects.\"p" + std::to_string(i) + "\"]\ntrust = \"yes\"\nlist = [\n  1,\n  2,\n]\n\n";
  }
  text += "[other]\nx.y = 1\n# tail\n";
  auto doc = TomlDocument::parse(text);
  ASSERT_TRUE(doc.has_value()) << doc.error().text();
  // The edits run in table order on one document, each on the result of those before it, so a row
  // cannot be moved freely. The count of whole parses is a running total: 1 means that only the
  // first parse read everything.
  struct Edit {
    const char* name;
    std::function<ParseStatus(TomlDocument&)> run;
    std::size_t whole_parses;  // after the edit, counting the first
  };
  const Edit edits[] = {
      {"replace a root value", [](TomlDocument& d) { return d.set({}, "model", std::string("n")); }, 1},
      {"add a root key", [](TomlDocument& d) { return d.set({}, "model_provider", std::string("razozuz")); }, 1},
      {"add a member to an inline table", [](TomlDocument& d) { return d.set({"plain"}, "k", true); }, 1},
      {"replace a value in the middle",
       [](TomlDocument& d) {
         // The list covers four lines and becomes one word, so everything behind it moves towards
         // the start of the text.
         return d.set({"projects", "p7"}, "list", true);
       },
       1},
      {"add a key in the middle",
       [](TomlDocument& d) {
         return d.set({"projects", "p7"}, "k", std::string("v"));
       },
       1},
      {"add a dotted key",
       [](TomlDocument& d) {
         return d.set({"other", "x"}, "z", std::int64_t{2});
       },
       1},
      {"add a table in the middle",
       [](TomlDocument& d) {
         // The new table has siblings, so it lands behind the last project and ahead of [other].
         return d.set({"projects", "new"}, "k", true);
       },
       1},
      {"add a table at the end",
       [](TomlDocument& d) {
         return d.set({"model_providers", "razozuz"}, "name", std::string("r"));
       },
       1},
      {"fill the new table",
       [](TomlDocument& d) {
         // This needs the table made by the row above; run alone, it would add a table instead of
         // filling one.
         return d.set({"model_providers", "razozuz"}, "base_url", std::string("u"));
       },
       1},
      {"remove a line",
       [](TomlDocument& d) {
         return d.remove({"projects", "p7"}, "trust");
       },
       1},
      {"remove a member", [](TomlDocument& d) { return d.remove({"plain"}, "a"); }, 1},
      {"remove a whole table, header and all", [](TomlDocument& d) { return d.remove({"projects"}, "p3"); }, 2},
  };
  // The last row is the only one that may read the whole text again, which raises the total to 2.
  // An edit placed after it would have to expect at least 2 as well.
  for (const Edit& e : edits) {
    ASSERT_TRUE(e.run(*doc).has_value()) << e.name;
    auto whole = TomlDocument::parse(doc->text());
    ASSERT_TRUE(whole.has_value()) << e.name << ": " << whole.error().text();
    // Comparing layouts finds a stale place or node even when the text itself came out right.
    EXPECT_EQ(test::toml_layout(*doc), test::toml_layout(*whole)) << e.name;
    EXPECT_EQ(doc->full_parses(), e.whole_parses) << e.name;
  }
  EXPECT_EQ(doc->find({"model_providers", "razozuz"}, "base_url")->text, "u");
  EXPECT_EQ(doc->find({"projects", "p7"}, "k")->text, "v");
  EXPECT_EQ(doc->find({"projects", "p7"}, "trust"), nullptr);
  EXPECT_EQ(doc->table({"projects", "p3"}), nullptr);
  // p8 was not edited, yet sections before it were changed and removed. Its value must still be
  // found.
  EXPECT_EQ(doc->find({"projects", "p8"}, "trust")->text, "yes");
}

TEST(DocumentsTomlTest, ValuesDecode) {
  // An underscore straight after 0x is not allowed, and that one value refuses the whole text. The
  // second parse reads the same lines without it.
  auto doc = TomlDocument::parse(
      "a = \"t\\u00e9\\t\"\nb = '''\nraw\\n'''\nc = \"\"\"\\\n   x\"\"\"\"\nd = 0x_1\ne = 0xff\nf = -1_000\ng = "
      "-inf\n");
  EXPECT_FALSE(doc.has_value());  // 0x_1
  doc = TomlDocument::parse(
      "a = \"t\\u00e9\\t\"\nb = '''\nraw\\n'''\nc = \"\"\"\\\n   x\"\"\"\"\ne = 0xff\nf = -1_000\ng = -inf\n");
  ASSERT_TRUE(doc.has_value()) << doc.error().text();
  EXPECT_EQ(doc->find({}, "a")->text, "t\xC3\xA9\t");
  // The line break right after the opening quotes is dropped, and in a literal string the
  // backslash and n stay two characters.
  EXPECT_EQ(doc->find({}, "b")->text, "raw\\n");
  // The backslash at the end of the line swallows the line break and the indent after it. Of the
  // four closing quotes the first belongs to the value, which leaves x and one quote.
  EXPECT_EQ(doc->find({}, "c")->text, "x\"");
  EXPECT_EQ(doc->find({}, "e")->integer, 255);
  // Underscores between digits are dropped when the number is read, so -1_000 is -1000.
  EXPECT_EQ(doc->find({}, "f")->integer, -1000);
  EXPECT_LT(doc->find({}, "g")->number, 0);
}

}  // namespace
}  // namespace rz::config
