// Handing preset links to the page: the first startup_presets call, and links of a second start.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "app/app_handle.h"
#include "core/crypto.h"
#include "presets/inbox.h"
#include "presets/startup.h"
#include "support/fakes.h"

namespace rz::presets {
namespace {

// Two different links, so a test can tell what came from the clipboard from what came through the
// inbox.
const std::string PRESET_LINK = "razozuz://preset?mode=ent";
const std::string OTHER_LINK = "razozuz://preset?key=sk-1";

// A clipboard whose answer a test sets through the fields. `throws` goes before `error`, and
// `error` before `text`; with none of them set it answers successfully with no text.
class CountingClipboard final : public platform::Clipboard {
 public:
  LogResult<std::optional<std::string>> read_text() override {
    // Counted before any outcome is chosen, so reads that fail or throw count too.
    ++reads;
    if (throws) throw std::runtime_error("clipboard owner vanished");
    if (error) return log_failure(*error);
    return text;
  }
  std::optional<std::string> text;
  std::optional<std::string> error;
  bool throws = false;
  // Atomic because the overlapping calls may reach the clipboard from several threads.
  std::atomic<int> reads{0};
};

class PresetsTest : public ::testing::Test {
 protected:
  test::RecordingUi ui;
  test::FakePorts fakes;
  CountingClipboard clipboard;
  app::Runtime runtime;
  app::States states;
  // Built from the members above, so it has to stay declared after them: members are constructed
  // in the order of their declaration and destroyed in reverse.
  app::AppHandle handle{ui,
                        platform::Ports{fakes.folders, fakes.env, fakes.credentials, *fakes.fs, fakes.clock, clipboard,
                                        fakes.opener, fakes.no_desktop_apps.ports()},
                        runtime, states};
};

TEST_F(PresetsTest, FirstCallTakesClipboardAndInboxLaterCallsAnswerEmpty) {
  states.inbox.pending = std::vector<std::string>{OTHER_LINK};
  clipboard.text = "\n  " + PRESET_LINK + " \t";
  auto first = take_startup_presets(handle);
  // The link comes back without its white space, and its id is the SHA-256 of that trimmed text.
  EXPECT_EQ(first, (StartupPresets{PRESET_LINK, sha256_hex(PRESET_LINK), {OTHER_LINK}}));
  EXPECT_EQ(to_value(first).dump(), R"({"clipboard":"razozuz://preset?mode=ent","clipboardId":")" +
                                        sha256_hex(PRESET_LINK) + R"(","links":["razozuz://preset?key=sk-1"]})");
  // Once handed out, the inbox holds no list at all, which is different from an open inbox with an
  // empty list.
  EXPECT_FALSE(states.inbox.pending);

  auto second = take_startup_presets(handle);
  EXPECT_EQ(second, StartupPresets{});
  EXPECT_EQ(to_value(second).dump(), R"({"clipboard":null,"clipboardId":null,"links":[]})");
  // Still one read after two calls: the later call answers without touching the clipboard.
  EXPECT_EQ(clipboard.reads, 1);
}

TEST_F(PresetsTest, SameLinkWithOrWithoutWhiteSpaceHasOneId) {
  clipboard.text = PRESET_LINK;
  auto plain = take_startup_presets(handle);
  // Clearing the flag makes the next call count as a first one again.
  states.inbox.handed_out = false;
  clipboard.text = "\u3000" + PRESET_LINK + "\r\n";
  auto padded = take_startup_presets(handle);
  ASSERT_TRUE(plain.clipboard_id);
  EXPECT_EQ(plain.clipboard_id, padded.clipboard_id);
  // A fixed digest. Comparing the two answers with each other would not notice a change in how ids
  // are made; this does.
  EXPECT_EQ(*plain.clipboard_id, "5a377c1d61cc432f88fbcd66b10c4b3698bc153f4ee8773ff4a1337756c50d05");
}

TEST_F(PresetsTest, ClipboardWithoutALinkStillHandsOutThePendingLinks) {
  struct Case {
    std::string name;
    std::optional<std::string> text, error;
  };
  const std::vector<Case> cases = {
      {"no text (an image)", std::nullopt, std::nullopt},
      {"unreadable", std::nullopt, "no clipboard"},
      {"other text", "hello", std::nullopt},
      {"link with an inner space", "razozuz://preset?a b", std::nullopt},
  };
  for (const auto& c : cases) {
    // Each call closes the inbox, so both the flag and the pending list are set up anew for every
    // case.
    states.inbox.handed_out = false;
    states.inbox.pending = std::vector<std::string>{PRESET_LINK};
    clipboard.text = c.text;
    clipboard.error = c.error;
    EXPECT_EQ(take_startup_presets(handle), (StartupPresets{std::nullopt, std::nullopt, {PRESET_LINK}})) << c.name;
  }
}

TEST_F(PresetsTest, AClipboardReadThatThrowsStillClosesTheInbox) {
  states.inbox.pending = std::vector<std::string>{PRESET_LINK};
  clipboard.throws = true;
  EXPECT_EQ(take_startup_presets(handle), (StartupPresets{std::nullopt, std::nullopt, {PRESET_LINK}}));
  // Later links are sent at once instead of waiting in an inbox nobody empties.
  deliver_preset_links(handle, {"/usr/bin/razozuz", OTHER_LINK});
  // The event shows that the inbox was closed in spite of the exception. Had it stayed open, the
  // link would have been filed there and no event sent.
  ASSERT_EQ(ui.events().size(), 1u);
  EXPECT_EQ(ui.events()[0].payload.dump(), R"(["razozuz://preset?key=sk-1"])");
}

TEST_F(PresetsTest, OverlappingFirstCallsHandOutEverythingOnce) {
  states.inbox.pending = std::vector<std::string>{PRESET_LINK, OTHER_LINK};
  clipboard.text = PRESET_LINK;
  constexpr int CALL_COUNT = 8;
  // Given its full size before the threads start, so each thread writes to its own element and the
  // vector never moves them.
  std::vector<StartupPresets> answers(CALL_COUNT);
  std::vector<std::thread> threads;
  for (int i = 0; i < CALL_COUNT; ++i) {
    // `i` is captured by value because the loop goes on changing it while the threads run.
    threads.emplace_back([&, i] { answers[i] = take_startup_presets(handle); });
  }
  for (auto& t : threads) t.join();
  int full = 0;
  for (const auto& answer : answers) {
    // Calls that came too late get the empty answer. Exactly one must get everything, so nothing
    // is split between two callers or handed out twice.
    if (answer == StartupPresets{}) continue;
    ++full;
    EXPECT_EQ(answer, (StartupPresets{PRESET_LINK, sha256_hex(PRESET_LINK), {PRESET_LINK, OTHER_LINK}}));
  }
  EXPECT_EQ(full, 1);
  EXPECT_EQ(clipboard.reads, 1);
}

TEST_F(PresetsTest, ASecondStartDuringTheFirstCallIsNeverLost) {
  // Whichever side wins the inbox's lock, the link reaches the page exactly once: in the
  // answer's links or as one event.
  for (int round = 0; round < 200; ++round) {
    // The inbox hands out only once, so every round needs its own states, and its own window to
    // count events from zero.
    test::RecordingUi round_ui;
    app::States round_states;
    app::AppHandle round_handle{round_ui, handle.ports(), runtime, round_states};
    StartupPresets answer;
    std::thread first([&] { answer = take_startup_presets(round_handle); });
    std::thread second([&] { deliver_preset_links(round_handle, {"/usr/bin/razozuz", OTHER_LINK}); });
    first.join();
    second.join();
    const auto events = round_ui.events();
    // 1 + 0 when the link was filed in time and 0 + 1 when it was sent as an event. A sum of 0 is
    // a lost link, and 2 is one delivered twice.
    const std::size_t delivered = answer.links.size() + events.size();
    ASSERT_EQ(delivered, 1u) << "round " << round;
    if (!events.empty()) EXPECT_EQ(events[0].payload.dump(), R"(["razozuz://preset?key=sk-1"])");
    else EXPECT_EQ(answer.links, std::vector<std::string>{OTHER_LINK});
  }
}

TEST_F(PresetsTest, ARefusedEventStillBringsTheWindowForward) {
  // Closes the inbox first, so that the delivery below has to go by event and meets the refusal.
  take_startup_presets(handle);
  ui.refuse_events = true;
  ui.main_window.minimized = true;
  EXPECT_NO_THROW(deliver_preset_links(handle, {"/usr/bin/razozuz", OTHER_LINK}));
  EXPECT_FALSE(ui.main_window.minimized);
  EXPECT_TRUE(ui.main_window.focused);
}

TEST_F(PresetsTest, SecondStartBeforeTheFirstCallIsFiledWithoutEvent) {
  // Fills the inbox from start arguments, without the program path that the second start's list
  // carries in front.
  states.inbox.pending = startup_links({PRESET_LINK});
  ui.main_window.minimized = true;
  ui.main_window.visible = false;
  deliver_preset_links(handle, {"/usr/bin/razozuz", "  " + OTHER_LINK + "\n"});
  EXPECT_TRUE(ui.events().empty());
  EXPECT_TRUE(ui.main_window.visible);
  EXPECT_FALSE(ui.main_window.minimized);
  EXPECT_TRUE(ui.main_window.focused);
  // The link of the program's own start comes first, then the one of the second start, trimmed.
  EXPECT_EQ(take_startup_presets(handle).links, (std::vector<std::string>{PRESET_LINK, OTHER_LINK}));
}

TEST_F(PresetsTest, SecondStartAfterTheFirstCallIsSentAsAnEvent) {
  take_startup_presets(handle);
  deliver_preset_links(handle, {"/usr/bin/razozuz", OTHER_LINK});
  auto events = ui.events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].name, "preset-links");
  EXPECT_EQ(events[0].window, "");
  // The payload is an array even for a single link.
  EXPECT_EQ(events[0].payload.dump(), R"(["razozuz://preset?key=sk-1"])");
  EXPECT_TRUE(ui.main_window.focused);
}

TEST_F(PresetsTest, SecondStartWithoutALinkOnlyBringsTheWindowForward) {
  // The first element is taken as the program's path, so a list holding nothing but a link carries
  // none. An empty list must be accepted too, and two links count as no link, just as at the first
  // start.
  const std::vector<std::vector<std::string>> calls = {
      {"/usr/bin/razozuz"}, {}, {"/usr/bin/razozuz", "--flag"}, {"/usr/bin/razozuz", PRESET_LINK, OTHER_LINK},
      {PRESET_LINK},
  };
  for (const auto& args : calls) {
    // Set back before every call, or the state left by the previous one would pass the checks.
    ui.main_window.minimized = true;
    ui.main_window.focused = false;
    deliver_preset_links(handle, args);
    EXPECT_FALSE(ui.main_window.minimized);
    EXPECT_TRUE(ui.main_window.focused);
  }
  EXPECT_TRUE(ui.events().empty());
  // An empty list and not nullopt: the inbox is still open, since no first call was made, and
  // nothing was filed in it.
  EXPECT_EQ(states.inbox.pending, std::vector<std::string>{});
}

}  // namespace
}  // namespace rz::presets
