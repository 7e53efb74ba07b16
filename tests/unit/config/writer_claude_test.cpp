// The Claude Code writer: "env" is rebuilt, every other byte of settings.json stays.
#include <gtest/gtest.h>

#include "config/documents/writers.h"
#include "writer_support.h"

namespace rz::config {
namespace {

// Runs the whole path for one settings text: parse, write for the Razozuz site, hand back the
// single file. std::nullopt stands for a file that doesn't exist. A parse error and a write error
// both come back as the Result's error, so a test checks has_value() before it reads the text.
Result<std::string> write(const std::optional<std::string>& settings, const std::string& url, const std::string& key,
                          const std::optional<std::string>& model) {
  Result<ToolDocuments> docs = parse_documents(Tool::Claude, {settings});
  if (!docs) return fail(docs.error());
  Result<std::vector<std::string>> out = write_documents(std::move(*docs), Site::Razozuz, url, key, model);
  if (!out) return fail(out.error());
  EXPECT_EQ(out->size(), 1u);
  return out->front();
}

TEST(WriterClaudeTest, ExactOutputs) {
  struct Case {
    const char* name;
    std::optional<std::string> before;
    std::optional<std::string> model;
    std::string after;
  };
  // Compared byte for byte, so layout counts as much as content. When "env" is appended after
  // "cmd" // mine, the comma goes between the value and the comment; behind the // it would be
  // part of the comment. A file without a final newline gets none. In the last case the CRLF line
  // ends, the tab indent, the unquoted name and the trailing comma are all taken over.
  const Case cases[] = {
      {"no file", std::nullopt, std::nullopt,
       "{\n  \"env\": {\n    \"ANTHROPIC_BASE_URL\": \"https://u\",\n    \"ANTHROPIC_AUTH_TOKEN\": \"k\"\n  }\n}\n"},
      {"env rebuilt in place",
       "{\n  // perms\n  \"permissions\": {\"allow\": [\"Bash(ls)\"]},\n  \"env\": {\n    // old\n    \"A\": \"1\",\n"
       "    \"ANTHROPIC_MODEL\": \"x\"\n  },\n  \"model\": \"opus\" /* keep */\n}\n",
       "m",
       "{\n  // perms\n  \"permissions\": {\"allow\": [\"Bash(ls)\"]},\n  \"env\": {\n    \"ANTHROPIC_BASE_URL\": "
       "\"https://u\",\n"
       "    \"ANTHROPIC_AUTH_TOKEN\": \"k\",\n    \"ANTHROPIC_MODEL\": \"m\"\n  },\n  \"model\": \"opus\" /* keep "
       "*/\n}\n"},
      {"env appended after a trailing comment", "{\n  \"apiKeyHelper\": \"cmd\" // mine\n}", std::nullopt,
       "{\n  \"apiKeyHelper\": \"cmd\", // mine\n  \"env\": {\n    \"ANTHROPIC_BASE_URL\": \"https://u\",\n"
       "    \"ANTHROPIC_AUTH_TOKEN\": \"k\"\n  }\n}"},
      {"env appended after a block comment that runs onto the next line", "{\n  \"a\": 1 /* x\n  */\n}\n", std::nullopt,
       "{\n  \"a\": 1, /* x\n  */\n  \"env\": {\n    \"ANTHROPIC_BASE_URL\": \"https://u\",\n"
       "    \"ANTHROPIC_AUTH_TOKEN\": \"k\"\n  }\n}\n"},
      {"loose name and trailing comma", "{\r\n\tenv: {},\r\n}\r\n", std::nullopt,
       "{\r\n\tenv: {\r\n\t\t\"ANTHROPIC_BASE_URL\": \"https://u\",\r\n\t\t\"ANTHROPIC_AUTH_TOKEN\": "
       "\"k\"\r\n\t},\r\n}\r\n"},
  };
  for (const Case& c : cases) {
    Result<std::string> out = write(c.before, "https://u", "k", c.model);
    // The streamed part runs only when the assertion fails, so error() is read only when there is
    // an error.
    ASSERT_TRUE(out.has_value()) << c.name << ": " << out.error();
    EXPECT_EQ(*out, c.after) << c.name;
  }
}

TEST(WriterClaudeTest, TextsReadBackUnchanged) {
  // Each text is url, key and model at once. The last one is the four characters \"\\, which look
  // like finished JSON escapes and still have to be escaped again, or they would read back
  // shorter.
  const std::string texts[] = {"a\\b", "q\"uote", "模型-é", "tab\there", "\x01", "\\\"\\\\"};
  for (const std::string& text : texts) {
    Result<std::string> out = write(std::nullopt, text, text, text);
    ASSERT_TRUE(out.has_value()) << text;
    auto again = parse_documents(Tool::Claude, {*out});
    ASSERT_TRUE(again.has_value()) << *out;
    const JsonNode* env = std::get<ClaudeDocuments>(*again).settings_json.root().find("env");
    ASSERT_NE(env, nullptr);
    EXPECT_EQ(string_property(*env, "ANTHROPIC_BASE_URL"), text);
    EXPECT_EQ(string_property(*env, "ANTHROPIC_MODEL"), text);
  }
  EXPECT_NE(write(std::nullopt, "模型", "k", std::nullopt)->find("\"模型\""), std::string::npos);
}

// Real-looking settings files: after the write, everything but "env" is as it was.
TEST(WriterClaudeTest, EverythingOutsideEnvSurvives) {
  // In turn: a one-line "env" holding a foreign name; a BOM, CRLF and a trailing comma with no
  // "env"; odd spacing with a comment inside "env"; and a one-line object with a repeated name and
  // escapes.
  const std::string files[] = {
      "{\n  \"$schema\": \"https://json.schemastore.org/claude-code-settings.json\",\n  \"permissions\": {\n"
      "    \"allow\": [\"Bash(npm run lint)\", \"Read(~/.zshrc)\"],\n    \"deny\": [\"Bash(curl:*)\"]\n  },\n"
      "  \"hooks\": {\n    \"PreToolUse\": [{\"matcher\": \"Bash\", \"hooks\": [{\"type\": \"command\", \"command\": "
      "\"echo\"}]}]\n"
      "  },\n  \"env\": {\"FOO\": \"1\", \"ANTHROPIC_BASE_URL\": \"https://old\"},\n  \"model\": \"sonnet\"\n}\n",
      "\xEF\xBB\xBF{\r\n\t// user settings\r\n\t\"apiKeyHelper\": \"~/bin/key.sh\",\r\n\t/* block\r\n\t   comment "
      "*/\r\n"
      "\t\"cleanupPeriodDays\": 20,\r\n}\r\n",
      "{\n    \"enableAllProjectMcpServers\"  :  true ,\n    \"env\" : {\n        // mappings\n"
      "        \"ANTHROPIC_DEFAULT_SONNET_MODEL\": \"x\"\n    } ,\n    \"statusLine\": {\"type\": \"command\"}\n}",
      "{\"a\": {\"a\": 1, \"a\": 2}, \"s\": \"\\u00e9\\n\", \"n\": -1.5e3}",
  };
  for (const std::string& before : files) {
    Result<std::string> after = write(before, "https://api.example/anthropic", "sk-new", std::string("m"));
    ASSERT_TRUE(after.has_value()) << before;
    auto in = JsonDocument::parse(before, JsonMode::Relaxed);
    auto out = JsonDocument::parse(*after, JsonMode::Relaxed);
    ASSERT_TRUE(in.has_value());
    ASSERT_TRUE(out.has_value()) << *after;
    // True for "env" at the root only, the part both shapes leave out. An "env" nested deeper
    // would have a longer path and still be compared.
    auto not_env = [](const std::vector<std::string>& path) { return path.size() == 1 && path[0] == "env"; };
    EXPECT_EQ(test::json_shape(*in, not_env), test::json_shape(*out, not_env)) << *after;

    // Offsets into the old text, from the first byte of the name to the end of the value. Without
    // an "env" the list stays empty, so no old line may change.
    std::vector<test::Span> owned;
    for (const JsonMember& m : in->root().members) {
      if (m.name == "env") owned.push_back({m.name_begin, m.value.end});
    }
    // A one-line object is spread over lines when a member is added; its lines can't compare.
    if (before.find('\n') != std::string::npos) {
      EXPECT_TRUE(test::keeps_lines(before, *after, owned)) << *after;
    }
    std::vector<std::string> comments_before, comments_after;
    // "// mappings" stands inside the old "env" and goes away with it. The other comments must
    // survive in the same order.
    for (const std::string& c : test::json_comments(before)) {
      if (c != "// mappings") comments_before.push_back(c);
    }
    EXPECT_EQ(comments_before, test::json_comments(*after));

    const JsonNode* env = out->root().find("env");
    ASSERT_NE(env, nullptr);
    // Exactly three: "FOO", the old url and the old model mapping must not be carried over, and
    // the model is there because one was passed.
    ASSERT_EQ(env->members.size(), 3u);
    EXPECT_EQ(env->members[0].name, "ANTHROPIC_BASE_URL");
    EXPECT_EQ(env->members[1].name, "ANTHROPIC_AUTH_TOKEN");
    EXPECT_EQ(env->members[2].name, "ANTHROPIC_MODEL");
    EXPECT_EQ(env->members[1].value.text, "sk-new");
  }
}

TEST(WriterClaudeTest, ReplacingEnvReadsOnlyEnvAgain) {
  std::string allow;
  // 300 entries behind "env" make everything after it move when "env" grows, so stale positions
  // would show.
  for (int i = 0; i < 300; ++i) allow += "      \"Bash(make t" + std::to_string(i) + ")\",\n";
  const std::string settings = "{\n  // mine\n  \"env\": {\"A\": \"1\"},\n  \"permissions\": {\n    \"allow\": [\n" +
                               allow + "      \"Read\"\n    ]\n  },\n  \"model\": \"opus\"\n}\n";
  Result<ToolDocuments> docs = parse_documents(Tool::Claude, {settings});
  ASSERT_TRUE(docs.has_value());
  ClaudeDocuments& claude = std::get<ClaudeDocuments>(*docs);
  // Called directly because write_documents takes the documents over and gives back only texts;
  // here the edited document itself is examined.
  ASSERT_TRUE(write_claude(claude, "https://u", "k", std::string("m")).has_value());
  // The one full parse is the one in parse_documents. The write must not add a second.
  EXPECT_EQ(claude.settings_json.full_parses(), 1u);
  // A fresh parse of the edited text is the yardstick: the document updated in place must have the
  // same layout as one read from scratch.
  ParseResult<JsonDocument> whole = JsonDocument::parse(claude.settings_json.text(), JsonMode::Relaxed);
  ASSERT_TRUE(whole.has_value());
  EXPECT_EQ(test::json_layout(claude.settings_json), test::json_layout(*whole));
  EXPECT_EQ(string_property(*whole->root().find("env"), "ANTHROPIC_BASE_URL"), "https://u");
}

}  // namespace
}  // namespace rz::config
