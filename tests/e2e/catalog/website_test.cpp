// The website and catalog commands through the real dispatcher: the service's fixed pages,
// catalog homepages, hidden applications, and what happens when the lookup, the browser or
// the arguments fail.
#include <gtest/gtest.h>

#include "catalog/builtin.h"
#include "catalog/directory.h"
#include "support/app_fixture.h"

namespace rz::test {
namespace {

TEST(WebsiteCommand, OpensTheFixedPagesAndVisibleHomepages) {
  AppFixture app;
  // The built-in catalog with Codex CLI hidden.
  auto catalog = catalog::read_catalog(catalog::BUILTIN_CATALOG);
  ASSERT_TRUE(catalog);
  catalog->apps[2].hidden = true;
  app.handle().directory_slot().set(std::make_shared<catalog::Directory>(*catalog));

  struct Case {
    std::string id;
    std::optional<std::string> opened;  // none: nothing opens and the lookup fails
  };
  const std::vector<Case> cases = {
      {"ent", "https://ent.razozuz.com"},
      {"console", "https://www.razozuz.com/console"},
      {"home", "https://www.razozuz.com/"},
      {"keys", "https://www.razozuz.com/console/api-keys"},
      {"help", "https://www.razozuz.com/console/docs/claudecode"},
      {"workbuddy", "https://workbuddy.tencent.com/download"},
      {"codex-app", "https://openai.com/codex"},
      {"codex", std::nullopt},  // hidden
      {"Home", std::nullopt},
      {"ent ", std::nullopt},
  };
  for (const auto& c : cases) {
    app.ports.opener.opened.clear();
    auto reply = app.call("website", {{"id", c.id}});
    if (c.opened) {
      EXPECT_TRUE(reply.ok) << c.id << ": " << reply.json;
      EXPECT_EQ(reply.json, "null") << c.id;
      EXPECT_EQ(app.ports.opener.opened, std::vector<std::string>{*c.opened}) << c.id;
    } else {
      EXPECT_FALSE(reply.ok) << c.id;
      EXPECT_EQ(reply.json, R"("未找到应用，请刷新应用中心。")") << c.id;
      EXPECT_TRUE(app.ports.opener.opened.empty()) << c.id;
    }
  }

  // The hidden application is missing from the list too; the others keep their order.
  auto listed = app.call("catalog", {{"refresh", true}});
  ASSERT_TRUE(listed.ok);
  std::vector<std::string> ids;
  for (const auto& entry : Json::parse(listed.json)) ids.push_back(entry["id"]);
  EXPECT_EQ(ids, (std::vector<std::string>{"codex-app", "claude", "workbuddy", "node"}));
}

TEST(CatalogCommand, RefreshMustBeABoolean) {
  AppFixture app;
  for (const Json& args :
       {Json::object(), Json{{"refresh", nullptr}}, Json{{"refresh", "true"}}, Json{{"refresh", 1}}}) {
    auto reply = app.call("catalog", args);
    EXPECT_FALSE(reply.ok) << args.dump();
    EXPECT_TRUE(reply.json.starts_with(R"("invalid args `refresh` for command `catalog`: )"))
        << args.dump() << " gave " << reply.json;
  }
}

TEST(WebsiteCommand, ABrowserThatDoesNotOpenIsReported) {
  AppFixture app;
  app.ports.opener.fail = true;
  for (const char* id : {"home", "claude"}) {
    auto reply = app.call("website", {{"id", id}});
    EXPECT_FALSE(reply.ok) << id;
    EXPECT_EQ(reply.json, R"("无法打开默认浏览器。")") << id;
  }
}

}  // namespace
}  // namespace rz::test
