#include <gtest/gtest.h>

#include <set>

#include "app/messages.h"
#include "lib/dispatch.h"
#include "support/app_fixture.h"

namespace rz::lib {
namespace {

std::string error_text(const std::string& message) { return Json(message).dump(); }

TEST(CommandTable, HasTheTwentySixNamesInOrder) {
  const std::vector<std::string_view> expected = {
      "detect", "install_guide", "cancel_install", "configure", "restore", "fix_path",
      "desktop_running", "quit_after_install", "restart_desktop", "launch", "website", "install",
      "razozuz_gpt_models", "check_models", "session", "logout", "login", "update_self",
      "check_update", "open_workspace", "set_workspace_enabled", "workspace_info", "latest",
      "catalog", "startup_presets", "sync_analytics"};
  auto table = command_table();
  ASSERT_EQ(table.size(), expected.size());
  std::set<std::string_view> permit;
  for (std::size_t i = 0; i < table.size(); ++i) {
    EXPECT_EQ(table[i].name, expected[i]);
    if (table[i].takes_permit) permit.insert(table[i].name);
    // fix_path writes the shell profile, so it runs as a task rather than on the thread
    // that delivers requests.
    bool inline_body = table[i].name == "cancel_install" || table[i].name == "website";
    EXPECT_EQ(table[i].runs == Runs::Inline, inline_body) << table[i].name;
  }
  EXPECT_EQ(permit, (std::set<std::string_view>{"configure", "restore", "fix_path", "quit_after_install",
                                                "restart_desktop", "install", "update_self"}));
}

TEST(Dispatch, NamesMustMatchExactly) {
  test::AppFixture app;
  for (const char* name : {"Detect", "detect ", "", "detec", "DETECT", "check_model", "x"}) {
    Request request{name, Json::object(), "main", Responder([](const ReplyText&) {})};
    EXPECT_FALSE(invoke_dispatch(app.handle(), request)) << name;
  }
  auto reply = app.call("Detect", {{"id", "claude"}});
  EXPECT_FALSE(reply.ok);
  EXPECT_EQ(reply.json, error_text("Command Detect not found"));
}

struct ArgCase {
  const char* command;
  Json args;
  std::string error;
};

TEST(Dispatch, ArgumentFailuresNameKeyAndCommand) {
  const std::vector<ArgCase> cases = {
      {"install", {{"id", "claude"}},
       "invalid args `mirror` for command `install`: command install missing required key mirror"},
      {"install", Json::object(),
       "invalid args `id` for command `install`: command install missing required key id"},
      {"detect", {{"id", 5}},
       "invalid args `id` for command `detect`: invalid type: integer `5`, expected a string"},
      {"detect", {{"id", nullptr}},
       "invalid args `id` for command `detect`: invalid type: null, expected a string"},
      {"install", {{"id", "claude"}, {"mirror", "yes"}},
       "invalid args `mirror` for command `install`: invalid type: string \"yes\", expected a boolean"},
      {"install", {{"id", "claude"}, {"mirror", false}, {"version", 1.5}},
       "invalid args `version` for command `install`: invalid type: floating point `1.5`, expected a string"},
      {"configure", {{"id", "claude"}, {"site", "x"}, {"key", Json::array()}, {"confirmed", true}},
       "invalid args `key` for command `configure`: invalid type: sequence, expected a string"},
      {"launch", {{"id", "claude"}, {"directory", Json::object()}, {"workspace", true}},
       "invalid args `directory` for command `launch`: invalid type: map, expected a string"},
      {"sync_analytics", {{"state", "admin"}},
       "invalid args `state` for command `sync_analytics`: unknown variant `admin`, expected `guest` or `logged-in`"},
      {"sync_analytics", Json::object(),
       "invalid args `state` for command `sync_analytics`: command sync_analytics missing required key state"},
      {"login", {{"phone", "1"}},
       "invalid args `password` for command `login`: command login missing required key password"},
      {"catalog", {{"refresh", 0}},
       "invalid args `refresh` for command `catalog`: invalid type: integer `0`, expected a boolean"},
      {"website", Json::object(),
       "invalid args `id` for command `website`: command website missing required key id"},
  };
  test::AppFixture app;
  for (const auto& c : cases) {
    auto reply = app.call(c.command, c.args);
    EXPECT_FALSE(reply.ok) << c.command;
    EXPECT_EQ(reply.json, error_text(c.error)) << c.command << " " << c.args.dump();
  }
}

TEST(Dispatch, OptionalKeysMayBeAbsentOrNullAndExtraKeysAreIgnored) {
  test::AppFixture app;
  // Reaches the body (which is not built yet) rather than an argument failure.
  for (const Json& args : {Json{{"id", "claude"}, {"mirror", true}},
                           Json{{"id", "claude"}, {"mirror", true}, {"version", nullptr}},
                           Json{{"id", "claude"}, {"mirror", true}, {"extra", 1}}}) {
    auto reply = app.call("install", args);
    EXPECT_EQ(reply.json.find("invalid args"), std::string::npos) << args.dump();
  }
  EXPECT_TRUE(app.call("cancel_install", {{"anything", 1}}).ok);
}

TEST(Dispatch, CancelInstallSetsTheFlagAndAnswersNull) {
  test::AppFixture app;
  auto permit = app.handle().jobs().try_take();  // works while a job holds the permit
  auto reply = app.call("cancel_install");
  EXPECT_TRUE(reply.ok);
  EXPECT_EQ(reply.json, "null");
  EXPECT_TRUE(app.handle().jobs().cancel->load());
}

TEST(Dispatch, PermitIsTriedNeverAwaited) {
  test::AppFixture app;
  {
    auto permit = app.handle().jobs().try_take();
    ASSERT_TRUE(permit);
    auto reply = app.call("fix_path");
    EXPECT_EQ(reply.json, error_text(app::BUSY_MESSAGE));
    EXPECT_FALSE(app.handle().jobs().try_take());
  }
  // Released after a body's every road, so the next caller gets it.
  auto reply = app.call("fix_path");
  EXPECT_NE(reply.json, error_text(app::BUSY_MESSAGE));
  EXPECT_TRUE(app.handle().jobs().try_take());
}

TEST(Dispatch, PermitGuardReleasesAcrossThreadsAndOnThrow) {
  app::Jobs jobs;
  auto permit = jobs.try_take();
  ASSERT_TRUE(permit);
  std::thread([p = std::move(*permit)]() mutable {}).join();
  EXPECT_TRUE(jobs.try_take());
  try {
    auto held = jobs.try_take();
    throw std::runtime_error("body failed");
  } catch (const std::exception&) {
  }
  EXPECT_TRUE(jobs.try_take());
}

TEST(Reply, ExactlyOnceAndAnsweredWhenDropped) {
  std::vector<ReplyText> sent;
  {
    Responder reply([&](const ReplyText& text) { sent.push_back(text); });
    Responder copy = reply;
    copy(Value(1));
    reply(fail("second"));
  }
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_TRUE(sent[0].ok);
  EXPECT_EQ(sent[0].json, "1");
  sent.clear();
  { Responder dropped([&](const ReplyText& text) { sent.push_back(text); }); }
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_FALSE(sent[0].ok);
  EXPECT_EQ(sent[0].json, error_text(app::FAILED_MESSAGE));
}

TEST(Reply, UnwritableValueBecomesFailure) {
  auto text = reply_text(Value(std::string("\xff\xfe")));
  EXPECT_FALSE(text.ok);
  EXPECT_NE(text.json.find("invalid UTF-8"), std::string::npos) << text.json;
}

TEST(Dispatch, UnbuiltBodiesFailInChinese) {
  test::AppFixture app;
  auto reply = app.call("check_update");
  EXPECT_FALSE(reply.ok);
  EXPECT_EQ(reply.json, error_text(app::NOT_BUILT_MESSAGE));
}

}  // namespace
}  // namespace rz::lib
