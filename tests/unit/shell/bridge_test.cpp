/*
 * Drives the bridge between page scripts and native commands through its entry point, with fakes
 * for the window, folder dialog, event sink and main loop. A call travels as JSON text with key,
 * cmd and args; the bridge checks message, key, page origin and grant, runs the command and
 * answers through a responder. Events take another path: emit posts to the loop and the sink sees
 * them once the loop runs, so a test has to call loop.run() before it looks at sink.delivered.
 */
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "app/app_handle.h"
#include "lib/commands/commands.h"
#include "shell/bridge.h"
#include "shell/config.h"
#include "support/fakes.h"

namespace rz::shell {
namespace {

// Counts the two actions the tests look at; the other calls report success and change nothing.
class FakeShellWindow final : public Window {
 public:
  int dragged = 0, toggled = 0;
  std::string label() const override { return "main"; }
  bool is_minimized() override { return false; }
  bool is_visible() override { return true; }
  LogResult<void> show() override { return {}; }
  LogResult<void> unminimize() override { return {}; }
  LogResult<void> set_focus() override { return {}; }
  LogResult<void> set_always_on_top(bool) override { return {}; }
  LogResult<void> start_dragging() override {
    ++dragged;
    return {};
  }
  LogResult<void> toggle_maximize() override {
    ++toggled;
    return {};
  }
};

class FakeHost final : public BridgeHost, public FolderDialog {
 public:
  FakeShellWindow main;
  std::vector<DialogOptions> dialogs;
  Value choice = Value("/home/u/项目");
  Window* shell_window(std::string_view label) override { return label == "main" ? &main : nullptr; }
  FolderDialog& dialog() override { return *this; }
  // Calls done before returning, with whatever choice holds at that moment, so a test sets choice
  // before it makes the call.
  void open(std::string_view, const DialogOptions& options, std::function<void(Value)> done) override {
    dialogs.push_back(options);
    done(choice);
  }
};

class RecordingSink final : public EventSink {
 public:
  struct Delivered {
    std::string window, event, payload;
  };
  std::vector<Delivered> delivered;
  void deliver(std::string_view window, std::string_view event, std::string_view payload) override {
    // The views are copied because the text they point at may end with this call.
    delivered.push_back({std::string(window), std::string(event), std::string(payload)});
  }
};

// Posted functions wait here until the test runs them, as the main loop would.
struct FakeLoop {
  std::mutex mutex;
  std::vector<std::function<void()>> queue;
  void post(std::function<void()> fn) {
    std::lock_guard lock(mutex);
    queue.push_back(std::move(fn));
  }
  void run() {
    for (;;) {
      std::vector<std::function<void()>> batch;
      {
        std::lock_guard lock(mutex);
        // Takes the whole queue under the lock, then runs it unlocked, so a posted function may
        // post again without deadlock. The outer loop picks up such additions and ends at the
        // first empty batch.
        batch.swap(queue);
      }
      if (batch.empty()) return;
      for (auto& fn : batch) fn();
    }
  }
};

// Order of members matters: events is built from loop and sink, and bridge from handle, events,
// host and key, so it stands last. Destruction runs in reverse, and bridge goes before what it was
// given.
class BridgeTest : public ::testing::Test {
 protected:
  const std::string key = new_invoke_key();
  test::RecordingUi ui;
  test::FakePorts ports;
  app::Runtime runtime;
  app::States states;
  app::AppHandle handle{ui, ports.ports(), runtime, states};
  FakeLoop loop;
  RecordingSink sink;
  Events events{[this](std::function<void()> fn) { loop.post(std::move(fn)); }, sink};
  FakeHost host;
  Bridge bridge{handle, events, host, key};

  // One call as the page makes it; waits for the reply.
  lib::ReplyText call(const std::string& cmd, const Json& args = Json::object(),
                      const std::string& page = "app://localhost/index.html", const std::string& window = "main",
                      std::optional<std::string> with_key = std::nullopt) {
    // Without with_key the fixture's own key is sent. An empty string counts as a given key, which
    // lets a test send "".
    Json message{{"key", with_key ? *with_key : key}, {"cmd", cmd}, {"args", args}};
    return send(message.dump(), page, window);
  }
  lib::ReplyText send(const std::string& text, const std::string& page = "app://localhost/index.html",
                      const std::string& window = "main") {
    // std::promise cannot be copied; the shared pointer makes the lambda copyable and keeps the
    // promise alive as long as the callback exists.
    auto promise = std::make_shared<std::promise<lib::ReplyText>>();
    auto future = promise->get_future();
    bridge.handle(text, page, window, lib::Responder([promise](const lib::ReplyText& r) { promise->set_value(r); }));
    // Blocks until the responder runs, so a command that never replies hangs the test instead of
    // failing it.
    return future.get();
  }
  static std::string error(const lib::ReplyText& r) {
    // A failed reply holds a JSON string, parsed here to plain text. The (ok) prefix keeps an
    // unexpected success from matching an expected message.
    return r.ok ? "(ok) " + r.json : Json::parse(r.json).get<std::string>();
  }
};

TEST_F(BridgeTest, EveryCallNeedsThisRunsKeyAndAnAppPage) {
  EXPECT_EQ(error(call("plugin:app|version", Json::object(), "app://localhost/index.html", "main", "0000")),
            "invalid invoke key");
  EXPECT_EQ(error(call("plugin:app|version", Json::object(), "app://localhost/index.html", "main", "")),
            "invalid invoke key");
  // The key is right in these calls, so the refusal comes from the page alone, for a plugin
  // command and one of the program's own alike.
  for (const char* page : {"https://example.com/", "app://localhost.example/index.html", "app://localhost:1/",
                           "analytics://localhost/guest", "about:blank", ""}) {
    EXPECT_EQ(error(call("plugin:app|version", Json::object(), page)), "origin not allowed") << page;
    EXPECT_EQ(error(call("cancel_install", Json::object(), page)), "origin not allowed") << page;
  }
  // In turn: no text, broken JSON, a non-object, a missing key and a key that is not a string. The
  // last two are malformed messages, not wrong keys, and get the other error.
  for (const char* text : {"", "{", "[]", "{\"cmd\":\"x\"}", "{\"key\":1,\"cmd\":\"x\"}"}) {
    EXPECT_EQ(error(send(text)), "invalid IPC message") << text;
  }
  Json bad_args{{"key", key}, {"cmd", "cancel_install"}, {"args", Json::array()}};
  EXPECT_EQ(error(send(bad_args.dump())), "invalid IPC message");
}

// Arguments nested past the limit are refused with the command's argument error before the
// value is copied (a copy of 100,000 levels used to overflow the stack).
TEST_F(BridgeTest, ArgumentsNestedTooDeepAreRefusedBeforeTheyAreCopied) {
  auto nested = [](std::size_t levels) { return std::string(levels, '[') + std::string(levels, ']'); };
  // Joined as text so that the test builds no deeply nested Json value itself. nested(2) gives
  // [[]].
  auto message = [&](const std::string& cmd, const std::string& args) {
    return "{\"key\":\"" + key + "\",\"cmd\":\"" + cmd + "\",\"args\":" + args + "}";
  };
  // The arguments object counts as one level.
  EXPECT_TRUE(send(message("cancel_install", "{\"x\":" + nested(MAX_ARGUMENT_DEPTH - 1) + "}")).ok);
  // MAX_ARGUMENT_DEPTH - 1 arrays inside the object just fit above; MAX_ARGUMENT_DEPTH arrays here
  // make one level too many.
  for (std::size_t levels : {MAX_ARGUMENT_DEPTH, std::size_t{100000}}) {
    EXPECT_EQ(error(send(message("cancel_install", "{\"a\":1,\"deep\":" + nested(levels) + "}"))),
              "invalid args `deep` for command `cancel_install`: recursion limit exceeded")
        << levels;
    EXPECT_EQ(error(send(message("plugin:app|version", "{\"deep\":" + nested(levels) + "}"))),
              "invalid args `deep` for command `plugin:app|version`: recursion limit exceeded");
  }
  // Members after the deep ones are still read.
  EXPECT_EQ(
      error(send("{\"args\":{\"deep\":" + nested(100000) + "},\"key\":\"" + key + "\",\"cmd\":\"cancel_install\"}")),
      "invalid args `deep` for command `cancel_install`: recursion limit exceeded");
  // Deep text outside the arguments, or without this run's key, is no call at all.
  EXPECT_EQ(error(send("{\"key\":\"" + key + "\",\"cmd\":\"cancel_install\",\"x\":" + nested(100000) + "}")),
            "invalid IPC message");
  // A wrong key outranks the depth error: the reply does not say that the arguments were too deep.
  EXPECT_EQ(error(send("{\"key\":\"0\",\"cmd\":\"cancel_install\",\"args\":{\"d\":" + nested(100000) + "}}")),
            "invalid invoke key");
}

TEST_F(BridgeTest, CommandsGoToTheTableAndUnknownNamesAreNotFound) {
  auto version = call("plugin:app|version");
  ASSERT_TRUE(version.ok);
  EXPECT_EQ(version.json, "\"0.1.15\"");
  EXPECT_EQ(version.json, Json(std::string(shell::version())).dump());
  EXPECT_EQ(call("plugin:app|name").json, "\"Razozuz\"");
  EXPECT_EQ(call("plugin:app|identifier").json, "\"cc.razozuz.desktop\"");

  auto cancel = call("cancel_install");
  EXPECT_TRUE(cancel.ok);
  EXPECT_EQ(cancel.json, "null");
  EXPECT_EQ(error(call("no_such_command")), "Command no_such_command not found");
  EXPECT_EQ(error(call("Cancel_install")), "Command Cancel_install not found");
  EXPECT_EQ(
      error(call("sync_analytics", {{"state", "Guest"}})),
      "invalid args `state` for command `sync_analytics`: unknown variant `Guest`, expected `guest` or `logged-in`");
}

TEST_F(BridgeTest, PluginCommandsOutsideTheGrantAreRefusedAndUnbuiltOnesFail) {
  EXPECT_EQ(error(call("plugin:clipboard-manager|read_text")),
            "Command plugin:clipboard-manager|read_text not allowed");
  EXPECT_EQ(error(call("plugin:opener|open_url", {{"url", "https://example.com"}})),
            "Command plugin:opener|open_url not allowed");
  EXPECT_EQ(error(call("plugin:dialog|save")), "Command plugin:dialog|save not allowed");
  // The grant depends on the window too: this command works from main but not from analytics.
  EXPECT_EQ(error(call("plugin:app|version", Json::object(), "app://localhost/index.html", "analytics")),
            "Command plugin:app|version not allowed");
  // This name passes the grant but has no implementation, so the message says not supported
  // instead of not allowed.
  EXPECT_EQ(error(call("plugin:window|title")), "Command plugin:window|title not supported");
  EXPECT_TRUE(host.dialogs.empty());
}

TEST_F(BridgeTest, WindowAndDialogCommands) {
  EXPECT_TRUE(call("plugin:window|start_dragging").ok);
  EXPECT_TRUE(call("plugin:window|internal_toggle_maximize").ok);
  EXPECT_EQ(host.main.dragged, 1);
  EXPECT_EQ(host.main.toggled, 1);

  auto chosen =
      call("plugin:dialog|open", {{"options", {{"directory", true}, {"multiple", false}, {"title", "选择目录"}}}});
  ASSERT_TRUE(chosen.ok);
  EXPECT_EQ(Json::parse(chosen.json), "/home/u/项目");
  ASSERT_EQ(host.dialogs.size(), 1u);
  EXPECT_TRUE(host.dialogs[0].directory);
  EXPECT_FALSE(host.dialogs[0].multiple);
  EXPECT_EQ(host.dialogs[0].title, "选择目录");
  host.choice = Value(nullptr);
  // A null choice is a successful reply of null, and multiple and title may be left out.
  EXPECT_EQ(call("plugin:dialog|open", {{"options", {{"directory", true}}}}).json, "null");
  // A wrong type inside options is reported under the short name open, whereas the depth error
  // gives the full name with its plugin prefix.
  EXPECT_EQ(error(call("plugin:dialog|open", {{"options", {{"directory", "yes"}}}})),
            "invalid args `options` for command `open`");
}

TEST_F(BridgeTest, EventsReachOnlyListeningPagesInTheOrderSent) {
  // listen answers with the handler number, which the page later hands back as eventId to stop
  // listening.
  EXPECT_EQ(call("plugin:event|listen", {{"event", "download-progress"}, {"handler", 7}}).json, "7");
  EXPECT_FALSE(call("plugin:event|listen", {{"event", "bad name!"}, {"handler", 8}}).ok);
  EXPECT_FALSE(call("plugin:event|listen", {{"event", "x"}, {"handler", "8"}}).ok);

  // Sent from several threads at once: each sender's events stay in its order.
  constexpr int THREAD_COUNT = 4, EVENTS_PER_THREAD = 250;
  std::vector<std::thread> senders;
  for (int t = 0; t < THREAD_COUNT; ++t) {
    senders.emplace_back([this, t] {
      for (int i = 0; i < EVENTS_PER_THREAD; ++i) events.emit("", "download-progress", Value{{"t", t}, {"i", i}});
    });
  }
  for (auto& s : senders) s.join();
  events.emit("", "preset-links", Value::array({"razozuz://preset?a"}));  // nobody listens
  events.emit("other", "download-progress", Value{{"t", -1}});            // another window
  loop.run();
  // 4 senders times 250 events make 1000; the two emits without a matching listener must add
  // nothing.
  ASSERT_EQ(sink.delivered.size(), static_cast<std::size_t>(THREAD_COUNT * EVENTS_PER_THREAD));
  std::vector<int> next(THREAD_COUNT, 0);
  for (const auto& d : sink.delivered) {
    EXPECT_EQ(d.window, "main");
    EXPECT_EQ(d.event, "download-progress");
    Json payload = Json::parse(d.payload);
    int t = payload["t"].get<int>();
    // Threads may interleave freely, but for each t the numbers must run 0, 1, 2 and so on.
    // next[t] holds the number due, so a lost, doubled or swapped event shows up as a mismatch.
    EXPECT_EQ(payload["i"].get<int>(), next[t]++);
  }

  // The page's own emit goes through the same queue.
  sink.delivered.clear();
  EXPECT_TRUE(call("plugin:event|emit", {{"event", "download-progress"}, {"payload", {{"n", 1}}}}).ok);
  EXPECT_TRUE(call("plugin:event|emit_to", {{"target", "main"}, {"event", "download-progress"}, {"payload", 2}}).ok);
  EXPECT_TRUE(call("plugin:event|unlisten", {{"event", "download-progress"}, {"eventId", 7}}).ok);
  EXPECT_TRUE(call("plugin:event|emit", {{"event", "download-progress"}, {"payload", 3}}).ok);
  loop.run();
  // Delivery happens when the loop runs, after the unlisten: nothing is left listening.
  EXPECT_TRUE(sink.delivered.empty());
}

TEST_F(BridgeTest, PayloadsKeepTheirMemberOrderAndScriptsQuoteNames) {
  events.listen("main", "download-progress", 1);
  Value payload = Value::object();
  payload["id"] = "node";
  payload["stage"] = "下载中";
  payload["percent"] = 50;
  payload["phase"] = nullptr;
  events.emit("", "download-progress", payload);
  loop.run();
  ASSERT_EQ(sink.delivered.size(), 1u);
  // Members come out as they were added; sorted names would put percent and phase before stage.
  // Non-ASCII text stays unescaped.
  EXPECT_EQ(sink.delivered[0].payload, "{\"id\":\"node\",\"stage\":\"下载中\",\"percent\":50,\"phase\":null}");
  // The name is quoted as a JavaScript string while the payload is inserted as it is, so it must
  // already be JSON. The && makes the script do nothing on a page without the bridge object.
  EXPECT_EQ(event_dispatch_script("a", "1"), "window.__RAZOZUZ_IPC__&&window.__RAZOZUZ_IPC__.dispatch(\"a\",1);");
  EXPECT_EQ(reply_message({true, "5"}), "{\"ok\":true,\"value\":5}");
  EXPECT_EQ(reply_message({false, "\"错\""}), "{\"ok\":false,\"error\":\"错\"}");
  EXPECT_NE(bridge_script(key).find("(\"" + key + "\");"), std::string::npos);
}

TEST_F(BridgeTest, AnalyticsSyncCountsOnlyTheMainWindow) {
  EXPECT_TRUE(call("sync_analytics", {{"state", "guest"}}).ok);
  EXPECT_TRUE(call("sync_analytics", {{"state", "logged-in"}}).ok);
  // Called directly, with the window label as an argument. Other windows get a null reply but
  // leave analytics_pages untouched, so four calls record two states.
  EXPECT_EQ(lib::cmd::sync_analytics(handle, "analytics", "guest")->dump(), "null");
  EXPECT_EQ(lib::cmd::sync_analytics(handle, "other", "logged-in")->dump(), "null");
  // Each body posted before it answered, and the recording UI runs posts at once.
  EXPECT_EQ(ui.analytics_pages, (std::vector<std::string>{"guest", "logged-in"}));
}

}  // namespace
}  // namespace rz::shell
