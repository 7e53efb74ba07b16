#include "desktop/lifecycle.h"

#include <gtest/gtest.h>

#include <atomic>

#include "desktop/messages.h"
#include "desktop/powershell.h"
#include "fakes.h"
#include "standin.h"
#include "support/fakes.h"

namespace rz::desktop {
namespace {

using testing::FakeQueries;
using testing::FakeTrust;
using testing::StandIn;
using namespace std::chrono_literals;

class Lifecycle : public ::testing::Test {
 protected:
  // The closing true says that vendor applications are available;
  // WithoutVendorApplicationsNothingRuns passes false there.
  platform::DesktopPorts ports() { return {standin, trust, queries, env, true}; }
  // Every sleep moves the fake clock instead of waiting.
  Waiting waiting() {
    return Waiting{clock, [this](std::chrono::nanoseconds d) {
                     // A pause must be above zero and at most one poll interval. A pause of zero
                     // would leave the clock where it is, and the wait would not get nearer to its
                     // deadline.
                     EXPECT_LE(d, std::chrono::nanoseconds(RUNNING_POLL));
                     EXPECT_GT(d.count(), 0);
                     clock.steady += d;
                     sleeps.push_back(d);
                   }};
  }
  // Gives the action names in call order. A log line starts with "action=", which is 7 characters,
  // so for "action=detect product=..." the space is at 13 and the 13 - 7 = 6 characters taken are
  // "detect".
  std::vector<std::string> actions() {
    std::vector<std::string> out;
    for (const auto& line : standin.log()) out.push_back(line.substr(7, line.find(' ') - 7));
    return out;
  }

  StandIn standin;
  FakeTrust trust;
  FakeQueries queries;
  test::FakeEnvironment env;
  test::FakeClock clock;
  std::vector<std::chrono::nanoseconds> sleeps;
};

TEST_F(Lifecycle, ExitCodesAndOutput) {
  struct Case {
    DesktopAction action;
    std::string line;
    // Empty in a success row means that the script ran well but printed nothing, which is a result
    // of its own and not an error.
    std::optional<std::string> text;  // when it succeeds
    std::string message;              // when it fails
  };
  const Case cases[] = {
      {DesktopAction::Detect, "0 1.2.3\\r\\n", "1.2.3", ""},
      {DesktopAction::Detect, "0 installed", INSTALLED_WITHOUT_VERSION, ""},
      {DesktopAction::Detect, "0  \\n", std::nullopt, ""},
      {DesktopAction::Detect, "0 v\\377", "v\xEF\xBF\xBD", ""},
      {DesktopAction::Detect, "1", std::nullopt, APP_ACCESS_FAILED},
      {DesktopAction::Detect, "2", std::nullopt, APP_ACCESS_FAILED},
      {DesktopAction::Detect, "3", std::nullopt, APP_ACCESS_FAILED},
      {DesktopAction::Launch, "0 2.0", "2.0", ""},
      {DesktopAction::Quit, "3", std::nullopt, QUIT_REFUSED},
      {DesktopAction::Quit, "1", std::nullopt, APP_ACCESS_FAILED},
      {DesktopAction::Force, "2", std::nullopt, FORCE_FAILED},
      {DesktopAction::Force, "3", std::nullopt, FORCE_FAILED},
      {DesktopAction::Force, "0 ignored", "ignored", ""},
      {DesktopAction::Detect, "hang", std::nullopt, APP_ACCESS_FAILED},  // killed at the time-out
      {DesktopAction::Force, "hang", std::nullopt, FORCE_FAILED},
  };
  // Bounds the real time spent on the "hang" rows. The time-out that the code asked for is still
  // recorded and is compared after the loop.
  standin.cap = 400ms;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(action_name(c.action)) + " " + c.line);
    standin.plan(std::string(action_name(c.action)), {c.line});
    auto result = run_desktop_script(ports(), catalog::AppId("workbuddy"), c.action);
    if (c.message.empty()) {
      ASSERT_TRUE(result) << result.error();
      EXPECT_EQ(*result, c.text);
    } else {
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error(), c.message);
    }
  }
  for (auto t : standin.timeouts()) EXPECT_EQ(t, LIFECYCLE_SCRIPT_TIMEOUT);
  // Identifiers are matched exactly: "node" is no desktop app, and "WorkBuddy" differs from
  // "workbuddy" by case alone.
  EXPECT_EQ(run_desktop_script(ports(), catalog::AppId("node"), DesktopAction::Detect).error(), UNKNOWN_DESKTOP_APP);
  EXPECT_EQ(run_desktop_script(ports(), catalog::AppId("WorkBuddy"), DesktopAction::Detect).error(),
            UNKNOWN_DESKTOP_APP);
}

TEST_F(Lifecycle, EnvironmentAndCommandText) {
  standin.plan("detect", {"0"});
  ASSERT_TRUE(run_desktop_script(ports(), catalog::AppId("codex-app"), DesktopAction::Detect));
  ASSERT_TRUE(run_desktop_script(ports(), catalog::AppId("workbuddy"), DesktopAction::Running));
  auto log = standin.log();
  ASSERT_EQ(log.size(), 2u);
  // Both family names travel in one comma-separated value, and the installer value is present but
  // empty because none is given here.
  EXPECT_NE(log[0].find("action=detect product=codex-app installer= "
                        "families=OpenAI.Codex_2p2nqsd0c76g0,OpenAI.Codex_3k8sg7r9htsxt"),
            std::string::npos)
      << log[0];
  EXPECT_NE(log[1].find("action=running product=workbuddy"), std::string::npos) << log[1];
  // The script text is the same whatever the product and action.
  EXPECT_EQ(log[0].substr(log[0].find("command=")), log[1].substr(log[1].find("command=")));
}

TEST_F(Lifecycle, RunningStateIsExactlyTrueOrFalse) {
  struct Case {
    std::string line;
    // Empty means that the output must be refused with RUNNING_STATE_UNKNOWN, not read as false.
    std::optional<bool> running;
  };
  // Case matters and nothing may follow the word, but a trailing line break is dropped. No output
  // at all counts as not running.
  const Case cases[] = {
      {"0 True\\r\\n", true},   {"0 False", false},        {"0", false},
      {"0 true", std::nullopt}, {"0 FALSE", std::nullopt}, {"0 True False", std::nullopt},
  };
  for (const auto& c : cases) {
    standin.plan("running", {c.line});
    auto state = desktop_running_state(ports(), catalog::AppId("codex-app"));
    if (c.running) {
      ASSERT_TRUE(state) << c.line;
      EXPECT_EQ(*state, *c.running) << c.line;
    } else {
      ASSERT_FALSE(state) << c.line;
      EXPECT_EQ(state.error(), RUNNING_STATE_UNKNOWN) << c.line;
    }
  }
  // A failing exit code keeps the script's own message, so callers can tell it from output that
  // could not be understood.
  standin.plan("running", {"1"});
  EXPECT_EQ(desktop_running_state(ports(), catalog::AppId("codex-app")).error(), APP_ACCESS_FAILED);
}

TEST_F(Lifecycle, WaitChecksAtOnceAndAtTheDeadline) {
  standin.plan("running", {"0 True"});
  auto waited = wait_for_running_state(ports(), waiting(), catalog::AppId("workbuddy"), false, 0s);
  ASSERT_TRUE(waited);
  EXPECT_FALSE(*waited);
  EXPECT_EQ(standin.log().size(), 1u) << "a limit of 0 s is one check";
  EXPECT_TRUE(sleeps.empty());

  // 1 s: a check at once, one after each 300 ms pause, the last pause shortened to the deadline.
  auto more = wait_for_running_state(ports(), waiting(), catalog::AppId("workbuddy"), false, 1s);
  ASSERT_TRUE(more);
  EXPECT_FALSE(*more);
  // The log still holds the one check from above. The new checks fall at 0, 300, 600, 900 and 1000
  // ms, which makes five.
  EXPECT_EQ(standin.log().size(), 1u + 5u);
  EXPECT_EQ(sleeps, (std::vector<std::chrono::nanoseconds>{300ms, 300ms, 300ms, 100ms}));

  standin.plan("running", {"0 False", "0 True"});
  auto seen = wait_for_running_state(ports(), waiting(), catalog::AppId("workbuddy"), true, 4s);
  ASSERT_TRUE(seen);
  EXPECT_TRUE(*seen);
  // Output that cannot be read must surface as an error; a plain false would look like a wait that
  // ran out.
  standin.plan("running", {"0 nonsense"});
  EXPECT_EQ(wait_for_running_state(ports(), waiting(), catalog::AppId("workbuddy"), true, 4s).error(),
            RUNNING_STATE_UNKNOWN);
}

TEST_F(Lifecycle, QuitSequences) {
  const catalog::AppId workbuddy("workbuddy");
  int removed = 0;
  // Stands for deleting the installer. The count shows that it happens even when the application
  // never starts.
  auto remove = [&] { ++removed; };

  // Never appears within 4 s: false, and the installer is still removed.
  standin.plan("running", {"0 False"});
  auto never = quit_installed_app(ports(), waiting(), workbuddy, remove);
  ASSERT_TRUE(never);
  EXPECT_FALSE(*never);
  EXPECT_EQ(removed, 1);
  // The last action is still a check: an application that was never seen running is not asked to
  // quit.
  EXPECT_EQ(actions().back(), "running");

  // Appears, closes on "quit".
  standin.plan("running", {"0 True", "0 False"});
  standin.plan("quit", {"0"});
  // Marks where the log stands, so that the comparison below sees this sequence alone.
  auto before = standin.log().size();
  auto closed = quit_installed_app(ports(), waiting(), workbuddy, remove);
  ASSERT_TRUE(closed);
  EXPECT_TRUE(*closed);
  auto all = actions();
  EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<long>(before), all.end()),
            (std::vector<std::string>{"running", "quit", "running"}));

  // "quit" refused: one check (limit 0 s), then "force", then it stops.
  standin.plan("running", {"0 True", "0 True", "0 False"});
  standin.plan("quit", {"3"});
  standin.plan("force", {"0"});
  before = standin.log().size();
  auto forced = quit_installed_app(ports(), waiting(), workbuddy, remove);
  ASSERT_TRUE(forced);
  EXPECT_TRUE(*forced);
  all = actions();
  EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<long>(before), all.end()),
            (std::vector<std::string>{"running", "quit", "running", "force", "running"}));

  // Still running after "force": its message, or the generic one when it succeeded.
  standin.plan("running", {"0 True"});
  standin.plan("force", {"2"});
  EXPECT_EQ(quit_installed_app(ports(), waiting(), workbuddy, remove).error(), FORCE_FAILED);
  standin.plan("force", {"0"});
  EXPECT_EQ(quit_installed_app(ports(), waiting(), workbuddy, remove).error(), STILL_RUNNING);
}

TEST_F(Lifecycle, RestartSequences) {
  // Exit code 0 without a version means not installed, so the restart ends before anything is
  // launched.
  standin.plan("detect", {"0"});
  EXPECT_EQ(restart_desktop_app(ports(), waiting(), catalog::AppId("codex-app")).error(), RESTART_NOT_INSTALLED);

  // Not running: no quit phase, launch and wait.
  standin.plan("detect", {"0 1.0"});
  standin.plan("running", {"0 False", "0 True"});
  standin.plan("launch", {"0 1.0"});
  auto before = standin.log().size();
  EXPECT_TRUE(restart_desktop_app(ports(), waiting(), catalog::AppId("codex-app")));
  auto all = actions();
  EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<long>(before), all.end()),
            (std::vector<std::string>{"detect", "running", "launch", "running"}));

  // Running: quit, stopped, launch, running again.
  standin.plan("running", {"0 True", "0 False", "0 True"});
  standin.plan("quit", {"0"});
  before = standin.log().size();
  EXPECT_TRUE(restart_desktop_app(ports(), waiting(), catalog::AppId("codex-app")));
  all = actions();
  EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<long>(before), all.end()),
            (std::vector<std::string>{"detect", "running", "quit", "running", "launch", "running"}));

  standin.plan("running", {"0 False"});
  // Detection found a version but the launch printed none, so the application counts as gone by
  // then. That gives NOT_INSTALLED, not the RESTART_NOT_INSTALLED of the detection step.
  standin.plan("launch", {"0"});
  EXPECT_EQ(restart_desktop_app(ports(), waiting(), catalog::AppId("codex-app")).error(), NOT_INSTALLED);
  // The launch now succeeds while "running" still answers False, so the start is never confirmed.
  standin.plan("launch", {"0 1.0"});
  EXPECT_EQ(restart_desktop_app(ports(), waiting(), catalog::AppId("codex-app")).error(), RESTART_UNCONFIRMED);
}

TEST_F(Lifecycle, WithoutVendorApplicationsNothingRuns) {
  platform::DesktopPorts none{standin, trust, queries, env, false};
  for (auto action : {DesktopAction::Detect, DesktopAction::Launch, DesktopAction::Running, DesktopAction::Quit}) {
    auto result = run_desktop_script(none, catalog::AppId("workbuddy"), action);
    // The outer result is a success; the optional inside it is empty, the same answer as for an
    // application that was not found.
    ASSERT_TRUE(result);
    EXPECT_FALSE(*result);
  }
  EXPECT_EQ(desktop_running_state(none, catalog::AppId("codex-app")), false);
  EXPECT_EQ(restart_desktop_app(none, waiting(), catalog::AppId("codex-app")).error(), RESTART_NOT_INSTALLED);
  // An unknown identifier is an error even where vendor applications are unavailable, so the empty
  // answer does not hide it.
  EXPECT_EQ(run_desktop_script(none, catalog::AppId("claude"), DesktopAction::Detect).error(), UNKNOWN_DESKTOP_APP);
  EXPECT_TRUE(standin.log().empty());
}

}  // namespace
}  // namespace rz::desktop
