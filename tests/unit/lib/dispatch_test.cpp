#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <set>
#include <stdexcept>
#include <thread>

#include "app/messages.h"
#include "lib/commands/commands.h"
#include "lib/dispatch.h"
#include "support/app_fixture.h"

namespace rz::lib {
namespace {

std::string error_text(const std::string& message) { return Json(message).dump(); }

TEST(CommandTable, ListsTheNamesInOrderWithWhereTheyRunAndWhichTakeThePermit) {
  const std::vector<std::string_view> expected = {"detect",
                                                  "install_guide",
                                                  "cancel_install",
                                                  "configure",
                                                  "restore",
                                                  "fix_path",
                                                  "desktop_running",
                                                  "quit_after_install",
                                                  "restart_desktop",
                                                  "launch",
                                                  "website",
                                                  "install",
                                                  "razozuz_gpt_models",
                                                  "check_models",
                                                  "session",
                                                  "logout",
                                                  "login",
                                                  "update_self",
                                                  "check_update",
                                                  "open_workspace",
                                                  "set_workspace_enabled",
                                                  "workspace_info",
                                                  "latest",
                                                  "catalog",
                                                  "startup_presets",
                                                  "sync_analytics"};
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
  for (const char* name : {"Detect", "detect ", " detect", "", "det", "detec", "DETECT", "check_model", "x", "Install",
                           "installs", "set_workspace_enable", "fix-path"}) {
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
      {"install",
       {{"id", "claude"}},
       "invalid args `mirror` for command `install`: command install missing required key mirror"},
      {"install", Json::object(), "invalid args `id` for command `install`: command install missing required key id"},
      {"detect", {{"id", 5}}, "invalid args `id` for command `detect`: invalid type: integer `5`, expected a string"},
      {"detect", {{"id", nullptr}}, "invalid args `id` for command `detect`: invalid type: null, expected a string"},
      {"install",
       {{"id", "claude"}, {"mirror", "yes"}},
       "invalid args `mirror` for command `install`: invalid type: string \"yes\", expected a boolean"},
      {"install",
       {{"id", "claude"}, {"mirror", false}, {"version", 1.5}},
       "invalid args `version` for command `install`: invalid type: floating point `1.5`, expected a string"},
      {"configure",
       {{"id", "claude"}, {"site", "x"}, {"key", Json::array()}, {"confirmed", true}},
       "invalid args `key` for command `configure`: invalid type: sequence, expected a string"},
      {"launch",
       {{"id", "claude"}, {"directory", Json::object()}, {"workspace", true}},
       "invalid args `directory` for command `launch`: invalid type: map, expected path string"},
      {"sync_analytics",
       {{"state", "admin"}},
       "invalid args `state` for command `sync_analytics`: unknown variant `admin`, expected `guest` or `logged-in`"},
      {"sync_analytics", Json::object(),
       "invalid args `state` for command `sync_analytics`: command sync_analytics missing required key state"},
      {"login",
       {{"phone", "1"}},
       "invalid args `password` for command `login`: command login missing required key password"},
      {"catalog",
       {{"refresh", 0}},
       "invalid args `refresh` for command `catalog`: invalid type: integer `0`, expected a boolean"},
      {"website", Json::object(), "invalid args `id` for command `website`: command website missing required key id"},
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
  // Reaches the body (whose lookup refuses the id) rather than an argument failure.
  for (const Json& args :
       {Json{{"id", "nope"}, {"mirror", true}}, Json{{"id", "nope"}, {"mirror", true}, {"version", nullptr}},
        Json{{"id", "nope"}, {"mirror", true}, {"extra", 1}}}) {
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

// The JSON arguments of every command, as the page sends them.
enum class Kind { Text, Flag, OptionalText, OptionalPath, State };
struct Key {
  const char* name;
  Kind kind;
};
struct Signature {
  const char* command;
  std::vector<Key> keys;
};

const std::vector<Signature>& signatures() {
  using K = Kind;
  static const std::vector<Signature> all = {
      {"detect", {{"id", K::Text}}},
      {"install_guide", {{"active", K::Flag}}},
      {"cancel_install", {}},
      {"configure",
       {{"id", K::Text},
        {"site", K::Text},
        {"key", K::OptionalText},
        {"baseUrl", K::OptionalText},
        {"model", K::OptionalText},
        {"confirmed", K::Flag}}},
      {"restore", {{"id", K::Text}}},
      {"fix_path", {}},
      {"desktop_running", {{"id", K::Text}}},
      {"quit_after_install", {{"id", K::Text}}},
      {"restart_desktop", {{"id", K::Text}}},
      {"launch", {{"id", K::Text}, {"directory", K::OptionalPath}, {"workspace", K::Flag}}},
      {"website", {{"id", K::Text}}},
      {"install", {{"id", K::Text}, {"mirror", K::Flag}, {"version", K::OptionalText}}},
      {"razozuz_gpt_models", {}},
      {"check_models", {{"key", K::Text}, {"baseUrl", K::OptionalText}}},
      {"session", {}},
      {"logout", {}},
      {"login", {{"phone", K::Text}, {"password", K::Text}}},
      {"update_self", {{"version", K::Text}}},
      {"check_update", {}},
      {"open_workspace", {}},
      {"set_workspace_enabled", {{"enabled", K::Flag}}},
      {"workspace_info", {}},
      {"latest", {{"id", K::Text}, {"mirror", K::Flag}}},
      {"catalog", {{"refresh", K::Flag}}},
      {"startup_presets", {}},
      {"sync_analytics", {{"state", K::State}}},
  };
  return all;
}

bool optional(Kind kind) { return kind == Kind::OptionalText || kind == Kind::OptionalPath; }

Json good_value(Kind kind) {
  switch (kind) {
    case Kind::Flag: return true;
    case Kind::State: return "logged-in";
    default: return "text";
  }
}

Json good_args(const Signature& signature) {
  Json args = Json::object();
  for (const auto& key : signature.keys) args[key.name] = good_value(key.kind);
  return args;
}

std::string invalid(const Signature& signature, const Key& key, const std::string& description) {
  return std::string("invalid args `") + key.name + "` for command `" + signature.command + "`: " + description;
}

TEST(ArgumentTable, CoversEveryCommandAndNearMissesOfANameAreNoCommand) {
  std::vector<std::string_view> names;
  for (const auto& signature : signatures()) names.push_back(signature.command);
  std::vector<std::string_view> table;
  for (const auto& info : command_table()) table.push_back(info.name);
  EXPECT_EQ(names, table);
  // Near misses of every name are no command at all.
  test::AppFixture app;
  for (const auto& signature : signatures()) {
    const std::string name = signature.command;
    std::string upper = name;
    upper[0] = static_cast<char>(upper[0] - 'a' + 'A');
    for (const std::string& miss : {upper, name + " ", name.substr(0, name.size() - 1), name + "s",
                                    std::string(name).replace(name.size() - 1, 1, "_")}) {
      auto result = check_arguments(app.handle(), miss, good_args(signature));
      ASSERT_FALSE(result) << miss;
      EXPECT_EQ(result.error(), "Command " + miss + " not found");
    }
  }
}

TEST(ArgumentTable, GoodArgumentsOptionalKeysAbsentOrNullAndExtraKeysReachTheBody) {
  test::AppFixture app;
  for (const auto& signature : signatures()) {
    const Json good = good_args(signature);
    EXPECT_TRUE(check_arguments(app.handle(), signature.command, good)) << signature.command;
    Json extra = good;
    extra["extra"] = 1;
    extra["Id"] = 5;
    EXPECT_TRUE(check_arguments(app.handle(), signature.command, extra)) << signature.command;
    Json bare = good;
    for (const auto& key : signature.keys) {
      if (!optional(key.kind)) continue;
      Json args = good;
      args[key.name] = nullptr;
      EXPECT_TRUE(check_arguments(app.handle(), signature.command, args)) << signature.command << " " << key.name;
      bare.erase(key.name);
    }
    EXPECT_TRUE(check_arguments(app.handle(), signature.command, bare)) << signature.command << " " << bare.dump();
  }
}

TEST(ArgumentTable, MissingKeysInTheTablesOrder) {
  test::AppFixture app;
  for (const auto& signature : signatures()) {
    const Json good = good_args(signature);
    const Key* first_required = nullptr;
    for (const auto& key : signature.keys) {
      if (optional(key.kind)) continue;
      if (!first_required) first_required = &key;
      Json args = good;
      args.erase(key.name);
      auto result = check_arguments(app.handle(), signature.command, args);
      ASSERT_FALSE(result) << signature.command << " " << key.name;
      EXPECT_EQ(
          result.error(),
          invalid(signature, key, std::string("command ") + signature.command + " missing required key " + key.name));
    }
    // Arguments that are no JSON object hold none of the keys.
    for (const Json& args : {Json::array({1}), Json(nullptr), Json("id"), Json::object()}) {
      auto result = check_arguments(app.handle(), signature.command, args);
      if (!first_required) {
        EXPECT_TRUE(result) << signature.command << " " << args.dump();
      } else {
        ASSERT_FALSE(result) << signature.command << " " << args.dump();
        EXPECT_EQ(result.error(), invalid(signature, *first_required,
                                          std::string("command ") + signature.command + " missing required key " +
                                              first_required->name));
      }
    }
  }
}

TEST(ArgumentTable, IllTypedValuesNameTheirTypeAndTheExpectedOne) {
  struct Wrong {
    Json value;
    std::string description;
  };
  const std::vector<Wrong> wrongs = {
      {nullptr, "null"},
      {true, "boolean `true`"},
      {5, "integer `5`"},
      {Json::parse("-7"), "integer `-7`"},
      {1.5, "floating point `1.5`"},
      {"yes", "string \"yes\""},
      {Json::array({"a"}), "sequence"},
      {Json{{"a", 1}}, "map"},
  };
  test::AppFixture app;
  for (const auto& signature : signatures()) {
    for (const auto& key : signature.keys) {
      for (const auto& wrong : wrongs) {
        std::string expected;
        switch (key.kind) {
          case Kind::Text:
            if (wrong.value.is_string()) continue;
            expected = "a string";
            break;
          case Kind::OptionalText:
            if (wrong.value.is_string() || wrong.value.is_null()) continue;
            expected = "a string";
            break;
          case Kind::OptionalPath:
            if (wrong.value.is_string() || wrong.value.is_null()) continue;
            expected = "path string";
            break;
          case Kind::Flag:
            if (wrong.value.is_boolean()) continue;
            expected = "a boolean";
            break;
          case Kind::State:
            if (wrong.value.is_string() || wrong.value.is_object()) continue;
            expected = "string or map";
            break;
        }
        Json args = good_args(signature);
        args[key.name] = wrong.value;
        auto result = check_arguments(app.handle(), signature.command, args);
        ASSERT_FALSE(result) << signature.command << " " << args.dump();
        EXPECT_EQ(result.error(),
                  invalid(signature, key, "invalid type: " + wrong.description + ", expected " + expected));
      }
    }
  }
}

TEST(ArgumentTable, TheFirstFailingKeyIsTheReply) {
  test::AppFixture app;
  auto result = check_arguments(app.handle(), "launch", {{"directory", 5}, {"workspace", "no"}});
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "invalid args `id` for command `launch`: command launch missing required key id");
  result = check_arguments(app.handle(), "configure", {{"id", "claude"}, {"site", "ent"}, {"model", 1}});
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(),
            "invalid args `model` for command `configure`: invalid type: integer `1`, expected a string");
  EXPECT_EQ(check_arguments(app.handle(), "detect ", {{"id", "claude"}}).error(), "Command detect  not found");
}

TEST(ArgumentTable, AnalyticsStateIsOneOfTwoNames) {
  struct Case {
    Json state;
    std::string error;  // empty: accepted
  };
  const std::string prefix = "invalid args `state` for command `sync_analytics`: ";
  const std::vector<Case> cases = {
      {"guest", ""},
      {"logged-in", ""},
      {Json{{"guest", nullptr}}, ""},
      {"Guest", "unknown variant `Guest`, expected `guest` or `logged-in`"},
      {"logged_in", "unknown variant `logged_in`, expected `guest` or `logged-in`"},
      {"", "unknown variant ``, expected `guest` or `logged-in`"},
      {Json{{"Guest", nullptr}}, "unknown variant `Guest`, expected `guest` or `logged-in`"},
      {Json{{"guest", 1}}, "invalid type: integer `1`, expected unit"},
      {Json::object(), "invalid value: map, expected map with a single key"},
      {Json{{"guest", nullptr}, {"logged-in", nullptr}}, "invalid value: map, expected map with a single key"},
  };
  test::AppFixture app;
  for (const auto& c : cases) {
    auto result = check_arguments(app.handle(), "sync_analytics", {{"state", c.state}});
    if (c.error.empty()) {
      EXPECT_TRUE(result) << c.state.dump();
    } else {
      ASSERT_FALSE(result) << c.state.dump();
      EXPECT_EQ(result.error(), prefix + c.error);
    }
  }
}

// Commands that take the job permit, with arguments that reach the body and end quickly in it
// with nothing written.
const std::vector<std::pair<const char*, Json>>& permit_calls() {
  static const std::vector<std::pair<const char*, Json>> calls = {
      {"install", {{"id", "nope"}, {"mirror", false}}},
      {"configure", {{"id", "claude"}, {"site", "ent"}, {"confirmed", false}}},
      {"restore", {{"id", "nope"}}},
      {"quit_after_install", {{"id", "nope"}}},
      {"restart_desktop", {{"id", "nope"}}},
      {"fix_path", Json::object()},
      {"update_self", {{"version", "9.9.9"}}},
  };
  return calls;
}

void remember_installer(app::Jobs& jobs, const std::string& id) {
  auto permit = jobs.try_take();
  ASSERT_TRUE(permit);
  permit->last_install() = app::LastInstall{id, "/tmp/installer", {}};
}

TEST(Permit, EveryPermitCommandIsBusyAtOnceAndTouchesNothing) {
  test::AppFixture app;
  remember_installer(app.handle().jobs(), "nope");
  app.handle().jobs().cancel->store(true);
  {
    auto held = app.handle().jobs().try_take();
    ASSERT_TRUE(held);
    for (const auto& [name, args] : permit_calls()) {
      // The caller holds the permit on this thread: a body that waited for it would never answer.
      auto reply = app.call(name, args);
      EXPECT_EQ(reply.json, error_text(app::BUSY_MESSAGE)) << name;
    }
    EXPECT_TRUE(app.handle().jobs().cancel->load()) << "a busy install must not clear the cancel flag";
    ASSERT_TRUE(held->last_install());
    EXPECT_EQ(held->last_install()->app_id, "nope") << "a busy quit_after_install must not take the record";
  }
  // Free again: every body runs, and gives the permit back on its way out whatever it answers.
  for (const auto& [name, args] : permit_calls()) {
    auto reply = app.call(name, args);
    EXPECT_NE(reply.json, error_text(app::BUSY_MESSAGE)) << name;
    EXPECT_TRUE(app.handle().jobs().try_take()) << name << " kept the permit";
  }
}

TEST(Permit, ASecondCommandIsBusyWhileTheFirstRuns) {
  test::AppFixture app;
  remember_installer(app.handle().jobs(), "workbuddy");
  // The first body holds the permit and stops in the clock until the test lets it go on.
  std::promise<void> entered, release;
  std::atomic<bool> once{false};
  std::shared_future<void> released = release.get_future().share();
  struct Release {
    std::promise<void>& promise;
    ~Release() {
      try {
        promise.set_value();
      } catch (const std::future_error&) {
      }
    }
  } release_on_exit{release};  // also when an assertion below ends the test early
  app.ports.clock.on_now = [&entered, &once, released] {
    if (!once.exchange(true)) entered.set_value();
    released.wait();
  };
  auto first = app.send("quit_after_install", {{"id", "workbuddy"}});
  ASSERT_EQ(entered.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
  for (const auto& [name, args] : permit_calls()) {
    auto reply = app.call(name, args);
    EXPECT_EQ(reply.json, error_text(app::BUSY_MESSAGE)) << name;
  }
  EXPECT_TRUE(app.call("cancel_install").ok) << "cancelling never waits for the permit";
  release.set_value();
  ASSERT_EQ(first.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  EXPECT_EQ(first.get().json, "false");
  EXPECT_TRUE(app.handle().jobs().try_take());
}

TEST(Permit, ReleasedWhenTheBodyThrows) {
  test::AppFixture app;
  remember_installer(app.handle().jobs(), "workbuddy");
  app.ports.clock.on_now = [] { throw std::runtime_error("clock failed"); };
  auto reply = app.call("quit_after_install", {{"id", "workbuddy"}});
  EXPECT_FALSE(reply.ok);
  EXPECT_EQ(reply.json, error_text(app::FAILED_MESSAGE));
  EXPECT_TRUE(app.handle().jobs().try_take());
}

TEST(Dispatch, InlineBodiesHaveAnsweredWhenDispatchReturns) {
  test::AppFixture app;
  for (const auto& [name, args] : std::vector<std::pair<const char*, Json>>{
           {"cancel_install", Json::object()}, {"website", {{"id", "home"}}}, {"website", Json::object()}}) {
    bool answered = false;
    Request request{name, args, "main", Responder([&answered](const ReplyText&) { answered = true; })};
    ASSERT_TRUE(invoke_dispatch(app.handle(), request));
    EXPECT_TRUE(answered) << name << " " << args.dump();
  }
  EXPECT_EQ(app.ports.opener.opened, (std::vector<std::string>{"https://www.razozuz.com/"}));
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
  {
    Responder dropped([&](const ReplyText& text) { sent.push_back(text); });
  }
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_FALSE(sent[0].ok);
  EXPECT_EQ(sent[0].json, error_text(app::FAILED_MESSAGE));
}

TEST(Reply, UnwritableValueBecomesFailure) {
  auto text = reply_text(Value(std::string("\xff\xfe")));
  EXPECT_FALSE(text.ok);
  EXPECT_NE(text.json.find("invalid UTF-8"), std::string::npos) << text.json;
}

TEST(Dispatch, ABuildWithoutAnUpdateChannelSaysSo) {
  test::AppFixture app;
  EXPECT_EQ(app.call("check_update").json, R"({"enabled":false})");
}

}  // namespace
}  // namespace rz::lib
