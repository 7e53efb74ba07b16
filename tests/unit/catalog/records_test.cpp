// Reading and writing the catalog's records.
#include <gtest/gtest.h>

#include "catalog/builtin.h"
#include "catalog/records.h"
#include "support/parse_refusal.h"

namespace rz::catalog {
namespace {

using namespace std::string_literals;

// A catalog of one application whose members are `members` (a JSON object body).
std::string one_app(const std::string& members) { return R"({"revision":7,"apps":[{)" + members + "}]}"; }

// The seven fields a record cannot lack. The text ends without a comma, so a case that adds
// members starts its own text with one. Neither package nor bin is here: the reader takes a cli
// application without them, and it is validate_catalog that asks for them.
const std::string REQUIRED_FIELDS = R"("id":"tool","name":"Tool","icon":"t","vendor":"V","kind":"cli",)"
                                    R"("description":"d","homepage":"https://example.com/")";

TEST(CatalogReader, RefusesMalformedRecords) {
  // An empty error_part accepts any message, since find("") returns 0 and never npos; such a case
  // checks only that the text is refused.
  struct Case {
    std::string name;
    std::string text;
    std::string error_part;  // a part of the reader's error, when it matters
  };
  // Whole numbers are judged by their spelling, not their value: 2.0, 1e3 and -0 are refused
  // although each equals an integer. The revision 18446744073709551616 is 2 to the power 64, one
  // more than an unsigned 64-bit number can hold. Null is refused for hidden and assets, which
  // have defaults when left out, unlike the optional texts. When several required fields are
  // missing, the first in the record's own order is named, whatever order the text uses.
  const std::vector<Case> cases = {
      {"duplicate id", one_app(REQUIRED_FIELDS + R"(,"id":"again")"), "duplicate field `id`"},
      {"duplicate revision", R"({"revision":2,"revision":3,"apps":[]})", "duplicate field `revision`"},
      {"minNode negative", one_app(REQUIRED_FIELDS + R"(,"minNode":-1)"), "minNode"},
      {"minNode fraction", one_app(REQUIRED_FIELDS + R"(,"minNode":18.5)"), "minNode"},
      {"minNode 2.0", one_app(REQUIRED_FIELDS + R"(,"minNode":2.0)"), "minNode"},
      {"minNode 1e3", one_app(REQUIRED_FIELDS + R"(,"minNode":1e3)"), "minNode"},
      {"minNode -0", one_app(REQUIRED_FIELDS + R"(,"minNode":-0)"), "minNode"},
      {"minNode as text", one_app(REQUIRED_FIELDS + R"(,"minNode":"18")"), "minNode"},
      {"revision -1", R"({"revision":-1,"apps":[]})", "revision"},
      {"revision -0", R"({"revision":-0,"apps":[]})", "revision"},
      {"revision 2.0", R"({"revision":2.0,"apps":[]})", "revision"},
      {"revision 1e3", R"({"revision":1e3,"apps":[]})", "revision"},
      {"revision above 64 bits", R"({"revision":18446744073709551616,"apps":[]})", "revision"},
      {"revision as text", R"({"revision":"2","apps":[]})", "revision"},
      {"hidden null", one_app(REQUIRED_FIELDS + R"(,"hidden":null)"), "hidden"},
      {"hidden as text", one_app(REQUIRED_FIELDS + R"(,"hidden":"true")"), "hidden"},
      {"assets null", one_app(REQUIRED_FIELDS + R"(,"assets":null)"), "assets"},
      {"assets array", one_app(REQUIRED_FIELDS + R"(,"assets":[])"), "assets"},
      {"asset without url", one_app(REQUIRED_FIELDS + R"(,"assets":{"windows-x86_64":{"sha256":null}})"),
       "missing field `url`"},
      {"name as number", one_app(R"("id":"tool","name":5)"), "name"},
      {"duplicate key of an asset",
       one_app(REQUIRED_FIELDS + R"(,"assets":{"windows-x86_64":{"url":"https://a/1","url":"https://a/2"}})"),
       "duplicate field `url`"},
      {"duplicate assets", one_app(REQUIRED_FIELDS + R"(,"assets":{},"assets":{})"), "duplicate field `assets`"},
      {"alias as number", one_app(REQUIRED_FIELDS + R"(,"alias":1)"), "alias"},
      {"missing homepage",
       one_app(R"("id":"tool","name":"Tool","icon":"t","vendor":"V","kind":"cli","description":"d")"),
       "missing field `homepage`"},
      {"first missing key is named", one_app(R"("icon":"t","homepage":"https://x/")"), "missing field `id`"},
      {"the next missing key after id", one_app(R"("id":"tool","kind":"cli")"), "missing field `name`"},
      // A kind is one of three names exactly; any other reads as no application.
      {"kind in capitals",
       one_app(R"("id":"tool","name":"Tool","icon":"t","vendor":"V","kind":"CLI","description":"d","homepage":"h")"),
       "unknown variant `CLI`"},
      {"kind of no known name",
       one_app(R"("id":"tool","name":"Tool","icon":"t","vendor":"V","kind":"plugin","description":"d","homepage":"h")"),
       "unknown variant `plugin`"},
      {"kind as number", one_app(R"("id":"tool","name":"Tool","icon":"t","vendor":"V","kind":1)"), "kind"},
      {"missing apps", R"({"revision":2})", "missing field `apps`"},
      {"apps not an array", R"({"revision":2,"apps":{}})", "apps"},
      {"app not an object", R"({"revision":2,"apps":["codex"]})", ""},
      {"not an object", "[]", ""},
      {"two values", R"({"revision":2,"apps":[]} {})", ""},
      {"trailing garbage", R"({"revision":2,"apps":[]}x)", ""},
      {"byte order mark", "\xEF\xBB\xBF{\"revision\":2,\"apps\":[]}", ""},
      {"empty", "", ""},
  };
  for (const auto& c : cases) {
    auto result = read_catalog(c.text);
    // error() is read next and exists only for a refusal, so an accepted text must end the test
    // here.
    ASSERT_FALSE(result) << c.name;
    EXPECT_NE(result.error().what.find(c.error_part), std::string::npos) << c.name << ": " << result.error().text();
  }
}

TEST(CatalogReader, SaysWhereARefusalStands) {
  // A position is the byte offset from 0, then line and column from 1. The truncated text is 22
  // bytes long, so its end is offset 22, column 23. A missing field is placed at the opening brace
  // of its record, since it has no place of its own. Offsets count bytes but columns count
  // characters: the two Chinese characters take six bytes, so offset 22 on that line is column 19,
  // not 23. The text with a NUL needs the s suffix, because a plain literal converted to a string
  // would end at the NUL.
  const std::vector<test::Refusal> cases = {
      {"a truncated text", R"({"revision":2,"apps":[)", "unexpected end of input", TextPosition{22, 1, 23}},
      {"a bad token on line 3", "{\n\"revision\": 2,\n\"apps\": [x]\n}", "invalid literal", TextPosition{26, 3, 10}},
      {"a field given twice, at the second", "{\"revision\":2,\n \"revision\":3,\"apps\":[]}",
       "duplicate field `revision`", TextPosition{16, 2, 2}},
      {"a field missing, at its record", "{\"revision\":2,\"apps\":[\n  {\"id\":\"tool\"}]}", "missing field `name`",
       TextPosition{25, 2, 3}},
      {"a field of a wrong type, at its name", R"({"apps":[{"id":5}],"revision":1})",
       "invalid type for `id`: expected a string", TextPosition{10, 1, 11}},
      {"a member after a number", R"({"revision":2 , "apps":{}})", "invalid type for `apps`", TextPosition{16, 1, 17}},
      {"an application that is no object", R"({"revision":2,"apps":["模型"]})", "invalid type: expected App",
       TextPosition{22, 1, 23}},
      {"after a Chinese member", R"({"名称":1,"apps":[],"revision":"2"})", "invalid type for `revision`",
       TextPosition{22, 1, 19}},
      {"a document that is no object", " []", "invalid type: expected Catalog", TextPosition{1, 1, 2}},
      // The JSON lexer would take a NUL byte for the end of the text.
      {"a NUL byte after the document", "{\"revision\":2,\"apps\":[]}\0x"s, "NUL byte", TextPosition{24, 1, 25}},
  };
  for (const auto& c : cases) test::expect_refusal(read_catalog(c.text), c);
}

TEST(CatalogReader, SkipsUnknownKeysAndTakesNullAsAbsent) {
  // The revision is the largest unsigned 64-bit value, one below the number refused above, so it
  // must survive without passing through a floating-point type. Unknown keys are skipped whole,
  // with whatever is nested in them, and white space after the document is allowed.
  auto result = read_catalog(R"({"extra":[1,{"a":null}],"revision":18446744073709551615,"apps":[{)" + REQUIRED_FIELDS +
                             R"(,"future":{"x":[]},"other":null,"alias":null,"instructionFile":null,"package":null,)"
                             R"("bin":null,"minNode":null,"version":null}]}  )"
                             "\n");
  ASSERT_TRUE(result) << result.error().text();
  EXPECT_EQ(result->revision, 18446744073709551615ull);
  ASSERT_EQ(result->apps.size(), 1u);
  const App& app = result->apps[0];
  EXPECT_FALSE(app.alias);
  EXPECT_FALSE(app.min_node);
  EXPECT_FALSE(app.hidden);
  EXPECT_TRUE(app.assets.empty());
  // An absent alias or instructionFile is left out of the written record, while an absent package,
  // bin, minNode or version is written as null. The unknown keys "future" and "other" are not
  // carried over, and the defaults of hidden and assets are written out.
  EXPECT_EQ(write_app(app).dump(),
            R"({"id":"tool","name":"Tool","icon":"t","vendor":"V","kind":"cli","description":"d",)"
            R"("homepage":"https://example.com/","package":null,"bin":null,"minNode":null,)"
            R"("version":null,"hidden":false,"assets":{}})");
}

TEST(CatalogReader, RepeatedAssetKeyKeepsTheLaterEntryAndKeysAreByteOrdered) {
  // Asset names are treated as map keys, not as fields: a second "windows-x86_64" replaces the
  // first, whereas a second "url" inside one asset is refused as a duplicate. The replacement is
  // whole, so nothing of the earlier entry remains.
  auto result = read_catalog(one_app(
      REQUIRED_FIELDS + R"(,"assets":{"windows-x86_64":{"url":"https://a/1"},"windows-aarch64":{"url":"https://a/arm",)"
                        R"("sha256":"ab"},"windows-x86_64":{"url":"https://a/2","sha256":null}})"));
  ASSERT_TRUE(result) << result.error().text();
  const auto& assets = result->apps[0].assets;
  ASSERT_EQ(assets.size(), 2u);
  EXPECT_EQ(assets.at("windows-x86_64"), (Asset{"https://a/2", std::nullopt}));
  // "windows-aarch64" comes first because 'a' sorts before 'x', although the text gave it second.
  // The writer states a missing sha256 as null.
  EXPECT_EQ(write_app(result->apps[0])["assets"].dump(), R"({"windows-aarch64":{"url":"https://a/arm","sha256":"ab"},)"
                                                         R"("windows-x86_64":{"url":"https://a/2","sha256":null}})");
}

// Returns the member names in the order the object holds them, so a comparison with a list checks
// order as well as presence.
std::vector<std::string> keys_of(const Value& object) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : object.items()) keys.push_back(key);
  return keys;
}

TEST(CatalogWriter, WritesTheBuiltInAppsInDeclarationOrder) {
  auto builtin = read_catalog(BUILTIN_CATALOG);
  ASSERT_TRUE(builtin) << builtin.error().text();
  // The entries below are picked by index and the text read back at the end states revision 2, so
  // both numbers are settled first.
  ASSERT_EQ(builtin->revision, 2u);
  ASSERT_EQ(builtin->apps.size(), 5u);
  Value written = write_apps(builtin->apps);

  // codex-app has an alias, which goes right after the name, and no instructionFile, so that key
  // is missing from the list.
  const Value& codex_app = written[0];
  EXPECT_EQ(keys_of(codex_app),
            (std::vector<std::string>{"id", "name", "alias", "icon", "vendor", "kind", "description", "homepage",
                                      "package", "bin", "minNode", "version", "hidden", "assets"}));
  EXPECT_EQ(codex_app["alias"], "ChatGPT");
  // These four are present with null rather than left out; keys_of above has already shown that
  // the keys exist.
  for (const char* key : {"package", "bin", "minNode", "version"}) {
    EXPECT_TRUE(codex_app[key].is_null()) << key;
  }

  // The opposite case to codex-app: there is no alias key, and instructionFile stands between kind
  // and description.
  const Value& claude = written[1];
  EXPECT_EQ(keys_of(claude),
            (std::vector<std::string>{"id", "name", "icon", "vendor", "kind", "instructionFile", "description",
                                      "homepage", "package", "bin", "minNode", "version", "hidden", "assets"}));
  // The whole text is compared, which fixes the spacing, keeps the Chinese description as UTF-8
  // rather than as escapes, and leaves the slashes unescaped.
  EXPECT_EQ(claude.dump(),
            R"({"id":"claude","name":"Claude Code","icon":"claude","vendor":"Anthropic","kind":"cli",)"
            R"("instructionFile":"CLAUDE.md","description":"在终端中阅读代码、修复错误和开发新功能。",)"
            R"("homepage":"https://code.claude.com/docs/zh-CN/setup","package":"@anthropic-ai/claude-code",)"
            R"("bin":"claude","minNode":18,"version":null,"hidden":false,"assets":{}})");

  // The written list reads back as the same applications.
  auto again = read_catalog(R"({"revision":2,"apps":)" + written.dump() + "}");
  ASSERT_TRUE(again) << again.error().text();
  EXPECT_EQ(*again, *builtin);
}

TEST(CatalogWriter, BuiltInHomepagesKeepTheirPaths) {
  auto builtin = read_catalog(BUILTIN_CATALOG);
  ASSERT_TRUE(builtin);
  // The pairs follow the order of the built-in catalog, because the loop matches them to
  // applications by index.
  const std::vector<std::pair<std::string, std::string>> paths = {{"codex-app", "/codex"},
                                                                  {"claude", "/docs/zh-CN/setup"},
                                                                  {"codex", "/codex/cli/"},
                                                                  {"workbuddy", "/download"},
                                                                  {"node", "/zh-cn/download"}};
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const App& app = builtin->apps[i];
    EXPECT_EQ(app.id.text(), paths[i].first);
    ASSERT_TRUE(app.homepage.starts_with("https://")) << app.id.text();
    auto path_start = app.homepage.find('/', 8);
    ASSERT_NE(path_start, std::string::npos) << app.id.text();
    EXPECT_EQ(app.homepage.substr(path_start), paths[i].second) << app.id.text();
  }
}

}  // namespace
}  // namespace rz::catalog
