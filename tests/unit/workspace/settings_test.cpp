// workspace.json: strict in content, lenient in layout, compact when written.
#include <gtest/gtest.h>

#include "workspace/storage/settings.h"

namespace rz::workspace {
namespace {

using enum FileOrigin;
using namespace std::string_view_literals;

TEST(WorkspaceSettings, ReadsWhatItMayAndRefusesTheRest) {
  // The text is a view with its own length, so the cases with a NUL byte reach the parser whole. A
  // plain C string would end at that byte.
  struct Case {
    std::string_view text;
    std::optional<Settings> settings;  // absent: malformed
  };
  // An unknown top-level member such as "theme" is skipped with all it contains, even a nested
  // "files". Repeated names differ by level: at the top they make the text malformed, even for an
  // unknown "x", while inside "files" the last one wins, so "A.md" ends as Existing. Origins must
  // match in case, and nothing but white space may follow the closing brace.
  const std::vector<Case> cases = {
      {R"({"enabled":true,"files":{}})", Settings{true, {}}},
      {R"({"enabled":false,"files":{"CLAUDE.md":"Created","AGENTS.md":"Existing"}})",
       Settings{false, {{"AGENTS.md", Existing}, {"CLAUDE.md", Created}}}},
      {"\n{\r\n  \"files\" : { \"GEMINI.md\" : \"Existing\" } ,\n\t\"enabled\" : true\n}\n\n",
       Settings{true, {{"GEMINI.md", Existing}}}},
      {R"({"enabled":false,"files":{},"theme":{"a":[1,{"files":3}]}})", Settings{false, {}}},
      {R"({"enabled":true,"files":{"A.md":"Created","A.md":"Existing"}})", Settings{true, {{"A.md", Existing}}}},
      {"{}", std::nullopt},
      {R"({"enabled":true})", std::nullopt},
      {R"({"files":{}})", std::nullopt},
      {R"({"enabled":true,"files":{},"enabled":true})", std::nullopt},
      {R"({"enabled":true,"files":{},"x":1,"x":1})", std::nullopt},
      {R"({"enabled":true,"files":{"A.md":"created"}})", std::nullopt},
      {R"({"enabled":true,"files":{"A.md":1}})", std::nullopt},
      {R"({"enabled":true,"files":{"A.md":{}}})", std::nullopt},
      {R"({"enabled":true,"files":[]})", std::nullopt},
      {R"({"enabled":"true","files":{}})", std::nullopt},
      {R"({"enabled":1,"files":{}})", std::nullopt},
      {R"({"enabled":{},"files":{}})", std::nullopt},
      {R"({"enabled":null,"files":{}})", std::nullopt},
      {R"({"enabled":true,"files":{}} x)", std::nullopt},
      {R"({"enabled":true,"files":{}}{})", std::nullopt},
      {"\xEF\xBB\xBF{\"enabled\":true,\"files\":{}}", std::nullopt},
      // The JSON lexer would take a NUL byte for the end of the text.
      {"{\"enabled\":true,\"files\":{}}\0"sv, std::nullopt},
      {"{\"enabled\":true,\"files\":{}}\0 {}"sv, std::nullopt},
      {R"([{"enabled":true,"files":{}}])", std::nullopt},
      {"", std::nullopt},
      {"true", std::nullopt},
      {R"({"enabled":true,"files":{}/**/})", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_settings(c.text), c.settings) << c.text;
}

TEST(WorkspaceSettings, WritesCompactWithNamesInByteOrder) {
  EXPECT_EQ(serialize_settings(Settings{}), R"({"enabled":true,"files":{}})");
  // Names are ordered by unsigned byte value: 'B' is 0x42, 'b' 0x62, 'q' 0x71 and the first byte
  // of the last name 0xC3. With signed bytes that name would come first. The quote in a name is
  // escaped, while the non-ASCII bytes are written as they are.
  Settings settings{false, {{"b.md", Created}, {"B.md", Existing}, {"\xC3\xA9.md", Existing}, {"q\"", Created}}};
  auto text = serialize_settings(settings);
  EXPECT_EQ(text,
            "{\"enabled\":false,\"files\":{\"B.md\":\"Existing\",\"b.md\":\"Created\",\"q\\\"\":\"Created\","
            "\"\xC3\xA9.md\":\"Existing\"}}");
  // Reading the written text back must give equal settings, which also proves that the escaped
  // quote is undone.
  EXPECT_EQ(parse_settings(text), settings);
}

}  // namespace
}  // namespace rz::workspace
