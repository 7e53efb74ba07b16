// The tools, their application ids, files and fixed base URLs.
#include <gtest/gtest.h>

#include "config/tool.h"

namespace rz::config {
namespace {

using catalog::AppId;

TEST(ToolTest, ApplicationIdsSelectTools) {
  EXPECT_EQ(tool_for_app(AppId("claude")), Tool::Claude);
  EXPECT_EQ(tool_for_app(AppId("codex")), Tool::Codex);
  EXPECT_EQ(tool_for_app(AppId("codex-app")), Tool::Codex);
  EXPECT_EQ(tool_for_app(AppId("workbuddy")), Tool::WorkBuddy);
  for (const char* id : {"Claude", "node", "", "codex "}) EXPECT_EQ(tool_for_app(AppId(id)).error(), "未知应用") << id;
}

TEST(ToolTest, NamesAndFiles) {
  EXPECT_EQ(tool_display_name(Tool::Claude), "Claude");
  EXPECT_EQ(tool_display_name(Tool::WorkBuddy), "WorkBuddy");
  ASSERT_EQ(tool_files(Tool::Codex).size(), 2u);
  EXPECT_EQ(tool_files(Tool::Codex)[0], "config.toml");
  EXPECT_EQ(tool_files(Tool::Codex)[1], "auth.json");
  EXPECT_EQ(tool_files(Tool::WorkBuddy)[0], "models.json");
  EXPECT_EQ(tool_folder_variable(Tool::Codex), "CODEX_HOME");
  EXPECT_EQ(tool_default_folder(Tool::Claude), ".claude");
}

TEST(ToolTest, ServiceBaseUrls) {
  struct Case {
    Tool tool;
    const char* site;
    const char* path;
  };
  const Case cases[] = {
      {Tool::Claude, "razozuz", "/anthropic"},
      {Tool::Claude, "ent", "/anthropic"},
      {Tool::Codex, "razozuz", "/openai"},
      {Tool::Codex, "ent", "/v1"},
      {Tool::WorkBuddy, "razozuz", "/openai/v1/chat/completions"},
      {Tool::WorkBuddy, "ent", "/v1/chat/completions"},
  };
  for (const Case& c : cases) {
    Result<std::string> url = service_base_url(c.tool, *catalog::parse_site(c.site));
    ASSERT_TRUE(url.has_value());
    EXPECT_TRUE(url->starts_with("https://")) << *url;
    EXPECT_TRUE(url->ends_with(c.path)) << *url;
    EXPECT_FALSE(url->ends_with("/"));
  }
  EXPECT_NE(*service_base_url(Tool::Claude, Site::Razozuz), *service_base_url(Tool::Claude, Site::Ent));
  // Names that are no site ("Razozuz", "") never get here: the request's reading refuses them.
  for (Site site : {Site::Custom, Site::Other}) {
    EXPECT_EQ(service_base_url(Tool::Codex, site).error(), "未知服务站点") << catalog::site_name(site);
  }
}

}  // namespace
}  // namespace rz::config
