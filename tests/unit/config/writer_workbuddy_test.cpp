// The WorkBuddy writer: one owned entry in "models", its model id swapped in a non-empty
// "availableModels", and the entries of others untouched.
#include <gtest/gtest.h>

#include "config/documents/workbuddy_entries.h"
#include "config/documents/writers.h"
#include "writer_support.h"

namespace rz::config {
namespace {

// Runs the whole path, parse then write, on one models.json text and hands back the new text or
// the error of whichever stage refused. A nullopt "models" is an absent file. A nullopt "model"
// leaves the id to the writer, which the tests below expect to be "gpt-6.2-sol".
Result<std::string> write(const std::optional<std::string>& models, const std::optional<std::string>& model,
                          const std::string& url = "https://u/chat/completions", const std::string& key = "sk") {
  Result<ToolDocuments> docs = parse_documents(Tool::WorkBuddy, {models});
  if (!docs) return fail(docs.error());
  Result<std::vector<std::string>> out = write_documents(std::move(*docs), Site::Razozuz, url, key, model);
  if (!out) return fail(out.error());
  // WorkBuddy has a single file, so the first text is the whole result.
  return out->front();
}

JsonDocument json(const std::string& text) {
  ParseResult<JsonDocument> doc = JsonDocument::parse(text, JsonMode::Strict);
  EXPECT_TRUE(doc.has_value()) << text;
  return std::move(*doc);
}

// The decoded ids of "availableModels", in file order. An absent list and an empty one both give
// an empty vector, so a test that must tell them apart looks the member up itself. An element
// without text shows up as "?" and so still counts in the comparison.
std::vector<std::string> available(const std::string& text) {
  JsonDocument doc = json(text);
  std::vector<std::string> out;
  if (const JsonNode* list = doc.root().find("availableModels")) {
    for (const JsonNode& e : list->elements) out.push_back(e.text.value_or("?"));
  }
  return out;
}

TEST(WriterWorkBuddyTest, NewEntry) {
  // With neither file nor model, the writer builds the object from nothing: two-space indentation,
  // a final line break, the default id and no "availableModels".
  Result<std::string> out = write(std::nullopt, std::nullopt);
  ASSERT_TRUE(out.has_value()) << out.error();
  EXPECT_EQ(*out,
            "{\n  \"models\": [\n    {\n      \"razozuzProviderId\": \"razozuz\",\n      \"name\": \"Razozuz\",\n"
            "      \"vendor\": \"Razozuz\",\n      \"supportsToolCall\": true,\n      \"id\": \"gpt-6.2-sol\",\n"
            "      \"url\": \"https://u/chat/completions\",\n      \"apiKey\": \"sk\"\n    }\n  ]\n}\n");

  // A bare array comes back in the object form, the entries of others unchanged; the new
  // entry, an object that got members, has one member a line also in a one-line file.
  out = write("\xEF\xBB\xBF[{\"id\": \"a\", \"x\": [1]}, {\"id\": \"b\"}]\n", std::string("m"));
  ASSERT_TRUE(out.has_value());
  EXPECT_EQ(*out,
            "{\"models\":[{\"id\": \"a\", \"x\": [1]}, {\"id\": \"b\"}, {\n  \"razozuzProviderId\": \"razozuz\",\n"
            "  \"name\": \"Razozuz\",\n  \"vendor\": \"Razozuz\",\n  \"supportsToolCall\": true,\n  \"id\": \"m\",\n"
            "  \"url\": \"https://u/chat/completions\",\n  \"apiKey\": \"sk\"\n}]}");
  // An empty "models" gets the entry between its brackets, while the filled "availableModels"
  // gains the new id at its end: ["x"] becomes ["x", "m"].
  out = write("{\"models\": [], \"availableModels\": [\"x\"]}", std::string("m"));
  ASSERT_TRUE(out.has_value());
  EXPECT_EQ(
      *out,
      "{\"models\": [{\n  \"razozuzProviderId\": \"razozuz\",\n  \"name\": \"Razozuz\",\n"
      "  \"vendor\": \"Razozuz\",\n  \"supportsToolCall\": true,\n  \"id\": \"m\",\n"
      "  \"url\": \"https://u/chat/completions\",\n  \"apiKey\": \"sk\"\n}], \"availableModels\": [\"x\", \"m\"]}");

  // A null "models" counts as absent: it is replaced by an array holding just the owned entry, and
  // no "availableModels" appears beside it.
  out = write("{\n  \"models\": null\n}\n", std::nullopt);
  ASSERT_TRUE(out.has_value());
  JsonDocument doc = json(*out);
  ASSERT_EQ(doc.root().find("models")->elements.size(), 1u);
  EXPECT_TRUE(is_owned_workbuddy_entry(doc.root().find("models")->elements[0]));
  EXPECT_EQ(doc.root().find("availableModels"), nullptr);
}

// The entry is recognised by "razozuzProviderId", not by its name, so one the user has renamed is
// still updated and keeps the new name. "id" and "apiKey" are replaced where they stand. "url" is
// missing from the input, so it is added after the last member, and the "apiKey" line before it
// gains a comma.
TEST(WriterWorkBuddyTest, OwnedEntryChangesOnlyItsThreeMembers) {
  const std::string before =
      "{\n  \"models\": [\n    {\"id\": \"theirs\"},\n    {\n      \"razozuzProviderId\": \"razozuz\",\n"
      "      \"name\": \"Renamed\",\n      \"id\": \"old\",\n      \"mine\": 1,\n      \"apiKey\": \"sk-old\"\n    }\n "
      " ]\n}\n";
  Result<std::string> out = write(before, std::nullopt);
  ASSERT_TRUE(out.has_value());
  EXPECT_EQ(
      *out,
      "{\n  \"models\": [\n    {\"id\": \"theirs\"},\n    {\n      \"razozuzProviderId\": \"razozuz\",\n"
      "      \"name\": \"Renamed\",\n      \"id\": \"gpt-6.2-sol\",\n      \"mine\": 1,\n      \"apiKey\": \"sk\",\n"
      "      \"url\": \"https://u/chat/completions\"\n    }\n  ]\n}\n");
}

// The rule: remove every copy of the entry's old id, then append the new id unless the list
// already has it. ["old", "a", "old", "b"] with "new" loses both "old" and ends as a, b, new.
// ["new", "old", "new"] gets nothing appended, and its own repetition stays. When the id doesn't
// change, "old" keeps its place in the list. Ids are compared exactly, so "Old" and " old" remain.
// An empty list stays empty.
TEST(WriterWorkBuddyTest, AvailableModelsSwapTheOldId) {
  struct Case {
    std::string list;
    std::optional<std::string> model;
    std::vector<std::string> want;
  };
  // Each row starts from this entry, so "old" is always the id to be swapped out.
  const std::string owned = "{\"razozuzProviderId\": \"razozuz\", \"id\": \"old\"}";
  const Case cases[] = {
      {"[\"old\", \"a\", \"old\", \"b\"]", std::string("new"), {"a", "b", "new"}},
      {"[\"new\", \"old\", \"new\"]", std::string("new"), {"new", "new"}},
      {"[\"old\", \"a\"]", std::string("old"), {"old", "a"}},
      {"[\"a\"]", std::string("old"), {"a", "old"}},
      {"[\"Old\", \" old\"]", std::string("new"), {"Old", " old", "new"}},
      {"[]", std::string("new"), {}},
  };
  for (const Case& c : cases) {
    std::string before = "{\"models\": [" + owned + "], \"availableModels\": " + c.list + "}";
    Result<std::string> out = write(before, c.model);
    ASSERT_TRUE(out.has_value()) << before;
    EXPECT_EQ(available(*out), c.want) << *out;
  }
  // A missing list isn't created. The member is looked up directly, because available() gives an
  // empty vector for a missing list too.
  Result<std::string> out = write("{\"models\": []}", std::string("m"));
  ASSERT_TRUE(out.has_value());
  EXPECT_EQ(json(*out).root().find("availableModels"), nullptr);
  // A created entry has no old id: nothing is removed.
  out = write("{\"availableModels\": [\"gpt-6.2-sol\", \"x\"]}", std::string("x"));
  ASSERT_TRUE(out.has_value());
  // "gpt-6.2-sol" stays although it is the default id, since no owned entry held it before. "x" is
  // already listed and isn't added twice.
  EXPECT_EQ(available(*out), (std::vector<std::string>{"gpt-6.2-sol", "x"}));
}

// A refusal comes back as an error in place of any text. " m " clashes with "m", so the check
// against the entries of others ignores the spaces around an id, unlike the exact comparison in
// "availableModels". The last row holds a lone surrogate escape, which has no decoded form to
// compare.
TEST(WriterWorkBuddyTest, RefusalsLeaveNothingWritten) {
  struct Case {
    std::string before;
    std::string model;
    std::string_view message;
  };
  const Case cases[] = {
      {"[{\"id\": \" m \"}]", "m", DUPLICATE_MODEL_MESSAGE},
      {"[]", "custom-local:m", MODEL_PREFIX_MESSAGE},
      {"{\"availableModels\": [\"\\ud800\"]}", "m", WORKBUDDY_MESSAGE},
  };
  for (const Case& c : cases) {
    Result<std::string> out = write(c.before, c.model);
    ASSERT_FALSE(out.has_value()) << c.before;
    EXPECT_EQ(out.error(), c.message);
  }
}

// The first write stores the id escaped, the second has to find and remove it by its decoded
// value. If the raw spelling were compared with the plain name, the old id would stay and the list
// would end with three ids instead of x and y.
TEST(WriterWorkBuddyTest, EscapedNamesCompareDecoded) {
  const std::string name = "a\"b\\c";
  Result<std::string> first = write("{\"availableModels\": [\"x\"]}", name);
  ASSERT_TRUE(first.has_value());
  EXPECT_NE(first->find("\"a\\\"b\\\\c\""), std::string::npos);
  Result<std::string> second = write(*first, std::string("y"));
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(available(*second), (std::vector<std::string>{"x", "y"}));
}

// Real-looking models.json files: everything but the owned entry's members and
// "availableModels" is as read.
TEST(WriterWorkBuddyTest, EverythingElseSurvives) {
  // Between them the files cover an update and a creation, tabs with CRLF, a bare array, and a
  // one-line file. Numbers are compared as spelled, so 2.5e1 has to come back as 2.5e1 and not as
  // 25.
  const std::string files[] = {
      "{\n  \"models\": [\n    {\n      \"id\": \"deepseek-chat\",\n      \"name\": \"DeepSeek\",\n"
      "      \"vendor\": \"DeepSeek\",\n      \"url\": \"https://api.deepseek.com/chat/completions\",\n"
      "      \"apiKey\": \"sk-ds\",\n      \"supportsToolCall\": true\n    }\n  ],\n  \"theme\": \"dark\"\n}\n",
      "\xEF\xBB\xBF{\r\n\t\"models\": [\r\n\t\t{\"id\": \"a\"},\r\n\t\t{\"razozuzProviderId\": \"razozuz\", \"id\": "
      "\"old\", "
      "\"url\": \"x\"}\r\n\t],\r\n\t\"availableModels\": [\"old\", \"a\"]\r\n}\r\n",
      "[\n  {\"id\": \"local\", \"url\": \"http://127.0.0.1:8080/v1/chat/completions\"}\n]\n",
      "{\"version\": 2, \"models\": [], \"extra\": {\"nested\": [1, 2.5e1, null]}}",
  };
  for (const std::string& file : files) {
    Result<ToolDocuments> docs = parse_documents(Tool::WorkBuddy, {file});
    ASSERT_TRUE(docs.has_value()) << file;
    // The baseline is the text the parsed document holds, not the raw file: a bare array is
    // already in its object form here, so it can be matched with the output. It is copied before
    // write() parses the file afresh.
    std::string before = std::get<WorkBuddyDocuments>(*docs).models_json.text();  // as read
    Result<std::string> after =
        write(file, std::string("gpt-new"), "https://api.example/v1/chat/completions", "sk-new");
    ASSERT_TRUE(after.has_value()) << file;
    JsonDocument in = json(before);
    JsonDocument out = json(*after);
    // Empty when the input has no owned entry, which means the writer must create one. The output
    // must have one in either case.
    std::optional<std::size_t> owned_in = owned_workbuddy_index(in.root());
    std::optional<std::size_t> owned_out = owned_workbuddy_index(out.root());
    ASSERT_TRUE(owned_out.has_value());
    // True leaves a value out of the shape. Array elements appear in paths by their index, as in
    // {"models", "1"}. The owned entry matches at that two-part path already and is left out
    // whole. Shapes don't record indexes, so dropping it leaves the other entries comparable.
    auto mask = [](std::optional<std::size_t> owned) {
      return [owned](const std::vector<std::string>& path) {
        if (path.size() == 1 && path[0] == "availableModels") return true;
        if (path.size() < 2 || path[0] != "models" || !owned || path[1] != std::to_string(*owned)) return false;
        return path.size() == 2 || path[2] == "id" || path[2] == "url" || path[2] == "apiKey";
      };
    };
    // A created entry is masked whole in the output.
    auto out_mask = [&](const std::vector<std::string>& path) {
      // With no owned entry in the input there is nothing to leave out on that side, so the
      // created one must vanish from the output for the shapes to match.
      if (!owned_in && path.size() == 2 && path[0] == "models" && path[1] == std::to_string(*owned_out)) return true;
      return mask(owned_in ? owned_out : std::nullopt)(path) || (path.size() == 1 && path[0] == "availableModels");
    };
    EXPECT_EQ(test::json_shape(in, mask(owned_in)), test::json_shape(out, out_mask)) << *after;
    const JsonNode& entry = out.root().find("models")->elements[*owned_out];
    // The shapes say nothing about the owned entry, so its new id and key are checked directly.
    EXPECT_EQ(string_property(entry, "id"), "gpt-new");
    EXPECT_EQ(string_property(entry, "apiKey"), "sk-new");
    // Only a text with line breaks can be compared by lines. In a one-line file the single line
    // holds the changed members too and would count as lost.
    if (before.find('\n') != std::string::npos) {
      std::vector<test::Span> spans;
      if (owned_in) {
        const JsonNode& old = in.root().find("models")->elements[*owned_in];
        spans.push_back({old.begin, old.end});
      }
      // Spans are offsets into "before", the text "in" was parsed from. Lines they touch may
      // change; the others must reappear in the same order.
      if (const JsonNode* list = in.root().find("availableModels")) spans.push_back({list->begin, list->end});
      EXPECT_TRUE(test::keeps_lines(before, *after, spans)) << *after;
    }
  }
}

}  // namespace
}  // namespace rz::config
