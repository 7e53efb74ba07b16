// parse_documents: the gate that refuses any file that can't be read safely.
#include <gtest/gtest.h>

#include "config/documents/tool_documents.h"
#include "config/documents/workbuddy_entries.h"

namespace rz::config {
namespace {

using Contents = std::vector<std::optional<std::string>>;

// Contents holds one entry for each file of the tool: one for Claude and WorkBuddy, two for Codex
// with config.toml before auth.json. std::nullopt stands for a file that does not exist, which is
// not the same as an empty one: Claude accepts the first and refuses the second.
struct Case {
  const char* name;
  Tool tool;
  Contents contents;
  std::string_view message;  // empty: accepted
};

TEST(DocumentsParseTest, AcceptsAndRefusesWithTheRightMessage) {
  // W answers for JSON of the wrong shape or syntax in the WorkBuddy file, while a repeated name
  // there still gives J.
  const std::string_view J = JSON_MESSAGE, C = CODEX_TOML_MESSAGE, W = WORKBUDDY_MESSAGE;
  // Repeated names are compared decoded and refused in the root, in Claude's env and in
  // WorkBuddy's entries, but let through deeper down. Where two things are wrong the order of
  // checks shows: bad TOML is reported before a bad auth.json, and a bad models element before a
  // repeated root name. Codex's auth.json is read strictly, so a comment or trailing comma that
  // Claude's settings may have is refused there.
  const Case cases[] = {
      {"claude absent", Tool::Claude, {std::nullopt}, ""},
      {"claude empty file", Tool::Claude, {""}, J},
      {"claude blank file", Tool::Claude, {" \n"}, J},
      {"claude relaxed", Tool::Claude, {"// c\n{a: 1, /* b */ \"env\": {X: \"1\",},}"}, ""},
      {"claude env null", Tool::Claude, {"{\"env\": null}"}, J},
      {"claude env array", Tool::Claude, {"{\"env\": []}"}, J},
      {"claude env string", Tool::Claude, {"{\"env\": \"x\"}"}, J},
      {"claude env empty", Tool::Claude, {"{\"env\": {}}"}, ""},
      {"claude root array", Tool::Claude, {"[]"}, J},
      {"claude env twice", Tool::Claude, {"{\"env\": {}, \"env\": {}}"}, J},
      {"claude repeat inside env",
       Tool::Claude,
       {"{\"env\": {\"ANTHROPIC_BASE_URL\": 1, \"ANTHROPIC_BASE_URL\": 2}}"},
       J},
      {"claude escaped repeat", Tool::Claude, {"{\"a\": 1, \"\\u0061\": 2}"}, J},
      {"claude loose name repeats quoted", Tool::Claude, {"{a: 1, \"a\": 2}"}, J},
      {"claude name that doesn't decode", Tool::Claude, {"{\"\\ud800\": 1}"}, J},
      {"claude deeper repeat",
       Tool::Claude,
       {"{\"x\": {\"a\": 1, \"a\": 2}, \"env\": {\"y\": {\"b\": 1, \"b\": 2}}}"},
       ""},
      {"claude bad syntax", Tool::Claude, {"{\"a\" 1}"}, J},
      {"codex absent", Tool::Codex, {std::nullopt, std::nullopt}, ""},
      {"codex repeated table", Tool::Codex, {"[a]\n[a]\n", std::nullopt}, C},
      {"codex auth array", Tool::Codex, {std::nullopt, "[]"}, J},
      {"codex auth comment", Tool::Codex, {std::nullopt, "{} // c"}, J},
      {"codex auth trailing comma", Tool::Codex, {std::nullopt, "{\"a\": 1,}"}, J},
      {"codex auth repeat", Tool::Codex, {std::nullopt, "{\"a\": 1, \"a\": 1}"}, J},
      {"codex bad toml wins over json", Tool::Codex, {"a =", "[]"}, C},
      {"workbuddy absent", Tool::WorkBuddy, {std::nullopt}, ""},
      {"workbuddy blank", Tool::WorkBuddy, {" \n\t"}, ""},
      {"workbuddy null", Tool::WorkBuddy, {"  null \n"}, ""},
      {"workbuddy bom array", Tool::WorkBuddy, {"\xEF\xBB\xBF\xEF\xBB\xBF[]"}, ""},
      {"workbuddy unquoted", Tool::WorkBuddy, {"{models: []}"}, W},
      {"workbuddy models null", Tool::WorkBuddy, {"{\"models\": null}"}, ""},
      {"workbuddy models object", Tool::WorkBuddy, {"{\"models\": {}}"}, W},
      {"workbuddy models number element", Tool::WorkBuddy, {"{\"models\": [1]}"}, W},
      {"workbuddy available number", Tool::WorkBuddy, {"{\"availableModels\": [1]}"}, W},
      {"workbuddy available object", Tool::WorkBuddy, {"{\"availableModels\": {}}"}, W},
      {"workbuddy two owned",
       Tool::WorkBuddy,
       {"[{\"razozuzProviderId\": \"razozuz\"}, {\"razozuzProviderId\": \"razozuz\"}]"},
       W},
      {"workbuddy entry repeats id", Tool::WorkBuddy, {"[{\"id\": \"a\", \"id\": \"b\"}]"}, J},
      {"workbuddy element before root repeat", Tool::WorkBuddy, {"{\"models\": [1], \"x\": 1, \"x\": 2}"}, W},
      {"workbuddy root repeat", Tool::WorkBuddy, {"{\"x\": 1, \"x\": 2}"}, J},
      {"workbuddy root string", Tool::WorkBuddy, {"\"x\""}, W},
      {"wrong count", Tool::Codex, {std::nullopt}, FILE_COUNT_MESSAGE},
      {"wrong count claude", Tool::Claude, {std::nullopt, std::nullopt}, FILE_COUNT_MESSAGE},
  };
  for (const Case& c : cases) {
    Result<ToolDocuments> docs = parse_documents(c.tool, c.contents);
    if (c.message.empty()) {
      // The streamed error is evaluated only when the check fails, so it is not asked for on
      // success. A failed EXPECT lets the loop go on, which is why the next line tests docs again
      // before reading it.
      EXPECT_TRUE(docs.has_value()) << c.name << ": " << docs.error();
      if (docs) {
        EXPECT_EQ(tool_of(*docs), c.tool) << c.name;
      }
    } else {
      // This has to stop the test, because the next line reads the error, and there is none if the
      // text was accepted.
      ASSERT_FALSE(docs.has_value()) << c.name;
      EXPECT_EQ(docs.error(), c.message) << c.name;
    }
  }
}

TEST(DocumentsParseTest, MissingFilesReadAsEmptyDocuments) {
  auto claude = parse_documents(Tool::Claude, {std::nullopt});
  ASSERT_TRUE(claude.has_value());
  // A missing JSON file becomes an empty object with a line break, which gives later edits a root
  // to write into. For TOML the empty text already is a valid document.
  EXPECT_EQ(std::get<ClaudeDocuments>(*claude).settings_json.text(), "{}\n");
  auto codex = parse_documents(Tool::Codex, {std::nullopt, std::nullopt});
  ASSERT_TRUE(codex.has_value());
  EXPECT_EQ(std::get<CodexDocuments>(*codex).config_toml.text(), "");
  EXPECT_EQ(std::get<CodexDocuments>(*codex).auth_json.text(), "{}\n");
}

TEST(DocumentsParseTest, WorkBuddyTextsAsRead) {
  struct Case {
    std::optional<std::string> file;
    std::string read;
  };
  // A missing, empty or null file reads as an empty object. A bare array is wrapped as the value
  // of "models": the blanks inside its brackets stay, while the byte-order mark and the blanks
  // around it go. A file that is already an object loses only its byte-order mark and keeps its
  // final line break.
  const Case cases[] = {
      {std::nullopt, "{}\n"},    {"", "{}\n"},
      {" null ", "{}\n"},        {"\xEF\xBB\xBF [ {\"id\": \"a\"} ]\n", "{\"models\":[ {\"id\": \"a\"} ]}"},
      {"[]", "{\"models\":[]}"}, {"\xEF\xBB\xBF{\"models\": []}\n", "{\"models\": []}\n"},
  };
  for (const Case& c : cases) {
    auto docs = parse_documents(Tool::WorkBuddy, {c.file});
    ASSERT_TRUE(docs.has_value()) << c.read;
    // The text is compared and not just the tree, since it is what later edits start from.
    EXPECT_EQ(std::get<WorkBuddyDocuments>(*docs).models_json.text(), c.read);
  }
}

}  // namespace
}  // namespace rz::config
