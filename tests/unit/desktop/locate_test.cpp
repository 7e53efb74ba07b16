/*
 * Checks how the probe combines files, uninstall entries, packages and processes into Present,
 * Absent or Unknown, and how the check before an install turns that into a yes or no. World starts
 * with all roots set and nothing found, which gives Absent, and a case then changes what it needs.
 * Clear evidence of the application wins over a lookup that failed; without such evidence a
 * failure gives Unknown, never Absent. The scripts come into play in was_absent_before_install,
 * when the probe is left undecided.
 */
#include "desktop/locate.h"

#include <gtest/gtest.h>

#include "fakes.h"
#include "standin.h"
#include "support/fakes.h"

namespace rz::desktop {
namespace {

using platform::FileTest;
using testing::FakeQueries;
using testing::FakeTrust;
using testing::StandIn;

// Must agree with the LOCALAPPDATA value set in World, since the fake looks files up by their full
// path.
constexpr const char* USER_EXE = "C:\\Users\\u\\AppData\\Local\\Programs\\WorkBuddy\\WorkBuddy.exe";
constexpr const char* X86_APP_EXE = "C:\\Program Files (x86)\\WorkBuddy\\WorkBuddy-app.exe";

// Builds a key that was read to its end, with one readable DisplayName per given name. The closing
// false says that the walk over the subkeys did not fail.
platform::UninstallKey key_with(std::vector<std::string> names) {
  platform::UninstallKey key{platform::UninstallKey::State::Read, {}, false};
  for (auto& n : names) key.entries.push_back({platform::DisplayName::State::Text, n});
  return key;
}

// Built anew for each case, so no file, key or process carries over. The three variables are
// needed for an Absent answer: with a root unset or relative, the probe cannot rule out an install
// there.
struct World {
  StandIn standin;
  FakeTrust trust;
  FakeQueries queries;
  test::FakeEnvironment env;
  World() {
    env.vars["LOCALAPPDATA"] = "C:\\Users\\u\\AppData\\Local";
    env.vars["ProgramFiles"] = "C:\\Program Files";
    env.vars["ProgramFiles(x86)"] = "C:\\Program Files (x86)";
  }
  platform::DesktopPorts ports() { return {standin, trust, queries, env, true}; }
};

TEST(ProbeDesktopApp, WorkBuddyDecisions) {
  struct Case {
    const char* what;
    std::function<void(World&)> setup;
    AppPresence presence;
  };
  // A row leaves everything it does not mention at the defaults, so its result can be traced to
  // its own change.
  const std::vector<Case> cases = {
      {"nothing anywhere", [](World&) {}, AppPresence::Absent},
      {"user install", [](World& w) { w.queries.files[USER_EXE] = FileTest::RegularFile; }, AppPresence::Present},
      {"the app executable under Program Files (x86)",
       [](World& w) { w.queries.files[X86_APP_EXE] = FileTest::RegularFile; }, AppPresence::Present},
      {"a folder named WorkBuddy.exe", [](World& w) { w.queries.files[USER_EXE] = FileTest::OtherKind; },
       AppPresence::Unknown},
      {"a file test that fails", [](World& w) { w.queries.files[USER_EXE] = FileTest::Failed; }, AppPresence::Unknown},
      {"ProgramFiles(x86) unset", [](World& w) { w.env.vars.erase("ProgramFiles(x86)"); }, AppPresence::Unknown},
      {"ProgramFiles(x86) unset but running here",
       [](World& w) {
         // The missing root alone would give Unknown. A matching process in our session, 1 in the
         // fake, settles it as Present, and the image name is compared without regard to case.
         w.env.vars.erase("ProgramFiles(x86)");
         w.queries.list.entries = {{42, "workbuddy.EXE"}};
         w.queries.sessions[42] = 1;
       },
       AppPresence::Present},
      {"a relative root", [](World& w) { w.env.vars["ProgramFiles"] = "Program Files"; }, AppPresence::Unknown},
      {"registered as WorkBuddy (User)",
       [](World& w) {
         // An uninstall entry without an executable in the known places proves neither presence
         // nor absence: the application may sit in a folder of the user's choice.
         w.queries.keys[0] = key_with({"Other", "WorkBuddy (User)"});
       },
       AppPresence::Unknown},
      {"registered in lower case with spaces", [](World& w) { w.queries.keys[2] = key_with({"  workbuddy  "}); },
       AppPresence::Unknown},
      {"WorkBuddy Portable is another program", [](World& w) { w.queries.keys[1] = key_with({"WorkBuddy Portable"}); },
       AppPresence::Absent},
      {"WorkBuddy-Beta is another program", [](World& w) { w.queries.keys[1] = key_with({"WorkBuddy-Beta"}); },
       AppPresence::Absent},
      {"a key that cannot be opened",
       [](World& w) {
         // A key that cannot be read might hold the entry, so it must not count as a key without
         // one.
         w.queries.keys[1] = {platform::UninstallKey::State::Failed, {}, false};
       },
       AppPresence::Unknown},
      {"an unreadable DisplayName",
       [](World& w) {
         // One name that cannot be read is enough to spoil the proof of absence, as it could be
         // the one looked for.
         w.queries.keys[0] = {platform::UninstallKey::State::Read, {{platform::DisplayName::State::Failed, ""}}, false};
       },
       AppPresence::Unknown},
      {"a subkey walk that fails",
       [](World& w) {
         // The walk broke off without finding a name, and the entries after that point remain
         // unknown.
         w.queries.keys[0] = {platform::UninstallKey::State::Read, {}, true};
       },
       AppPresence::Unknown},
      {"running in another session only",
       [](World& w) {
         // Session 2 is not ours, so the process is ignored even though its name matches.
         w.queries.list.entries = {{7, "WorkBuddy-app.exe"}};
         w.queries.sessions[7] = 2;
       },
       AppPresence::Absent},
      {"a session lookup that fails",
       [](World& w) {
         // No session is recorded for process 7, so its lookup fails. With a matching name it can
         // be neither counted nor ignored.
         w.queries.list.entries = {{7, "WorkBuddy.exe"}};
       },
       AppPresence::Unknown},
      {"an unterminated image name",
       [](World& w) {
         // An empty optional stands for a name that could not be read, and it might have been a
         // match.
         w.queries.list.entries = {{7, std::nullopt}};
       },
       AppPresence::Unknown},
      {"a process walk that fails", [](World& w) { w.queries.list.complete = false; }, AppPresence::Unknown},
      {"no session of our own", [](World& w) { w.queries.session.reset(); }, AppPresence::Unknown},
  };
  for (const auto& c : cases) {
    World world;
    c.setup(world);
    EXPECT_EQ(probe_desktop_app(world.ports(), catalog::AppId("workbuddy")), c.presence) << c.what;
  }
}

TEST(ProbeDesktopApp, WorkBuddyStopsAtTheFirstDecision) {
  World world;
  world.queries.files[USER_EXE] = FileTest::RegularFile;
  EXPECT_EQ(probe_desktop_app(world.ports(), catalog::AppId("workbuddy")), AppPresence::Present);
  // The whole list is compared, so this also fixes the user's own folder as the first place looked
  // at.
  EXPECT_EQ(world.queries.asked, (std::vector<std::string>{"file " + std::string(USER_EXE)}))
      << "neither the registry nor the processes are asked";
}

TEST(ProbeDesktopApp, CodexAppDecisions) {
  struct Case {
    const char* what;
    // Each count pairs the status of the query with the number of packages. A family that is not
    // listed here answers as not installed.
    std::vector<std::pair<std::string, platform::FamilyCount>> families;
    std::vector<platform::ProcessEntry> processes;
    AppPresence presence;
  };
  // Status 122 means that the buffer was too short, which is the expected reply when packages
  // exist: {122, 1} is Present. {122, 0} and {0, 3} contradict themselves, so they give Unknown
  // instead of being read either way.
  const Case cases[] = {
      {"no package, nothing running", {}, {}, AppPresence::Absent},
      {"the second family installed", {{"OpenAI.Codex_3k8sg7r9htsxt", {122, 1}}}, {}, AppPresence::Present},
      {"a count of 0 with a short buffer", {{"OpenAI.Codex_2p2nqsd0c76g0", {122, 0}}}, {}, AppPresence::Unknown},
      {"success with a count", {{"OpenAI.Codex_2p2nqsd0c76g0", {0, 3}}}, {}, AppPresence::Unknown},
      {"a failing query", {{"OpenAI.Codex_2p2nqsd0c76g0", {5, 0}}}, {}, AppPresence::Unknown},
      {"Codex.exe running here in any case", {}, {{9, "CODEX.exe"}}, AppPresence::Present},
      {"a failing query but ChatGPT.exe running here",
       {{"OpenAI.Codex_2p2nqsd0c76g0", {5, 0}}},
       {{9, "ChatGPT.exe"}},
       AppPresence::Present},
      {"another program", {}, {{9, "Codex-helper.exe"}}, AppPresence::Absent},
  };
  for (const auto& c : cases) {
    World world;
    for (const auto& [f, count] : c.families) world.queries.families[f] = count;
    world.queries.list.entries = c.processes;
    // Puts process 9, the id used by all rows with a process, in our own session; without this the
    // lookup would fail and give Unknown.
    world.queries.sessions[9] = 1;
    EXPECT_EQ(probe_desktop_app(world.ports(), catalog::AppId("codex-app")), c.presence) << c.what;
  }
  World world;
  // The result is already Unknown after the first family fails, and only a running process could
  // still change it. The probe therefore goes straight on to the next kind of evidence.
  world.queries.families["OpenAI.Codex_2p2nqsd0c76g0"] = {5, 0};
  probe_desktop_app(world.ports(), catalog::AppId("codex-app"));
  EXPECT_EQ(world.queries.asked.front(), "family OpenAI.Codex_2p2nqsd0c76g0");
  EXPECT_NE(world.queries.asked.at(1), "family OpenAI.Codex_3k8sg7r9htsxt") << "the second family is not asked";
  EXPECT_EQ(probe_desktop_app(world.ports(), catalog::AppId("node")), AppPresence::Unknown);
}

TEST(WasAbsentBeforeInstall, OnlyProvenAbsence) {
  struct Case {
    const char* what;
    bool registered;  // makes the probe unknown
    std::vector<std::string> detect, running;
    bool absent;
  };
  // Where the probe is undecided, two answers are needed for true: detection succeeds with no
  // version, and the state reads exactly False. "0 yes" is neither True nor False, so it gives
  // false.
  const Case cases[] = {
      {"the probe proves absence", false, {}, {}, true},
      {"unknown, script finds nothing, not running", true, {"0"}, {"0 False"}, true},
      {"unknown, script finds a version", true, {"0 1.2.3"}, {"0 False"}, false},
      {"unknown, script fails", true, {"1"}, {"0 False"}, false},
      {"unknown, nothing found but running", true, {"0"}, {"0 True"}, false},
      {"unknown, nothing found, running state unreadable", true, {"0"}, {"0 yes"}, false},
  };
  for (const auto& c : cases) {
    World world;
    // An uninstall entry with no executable found makes the probe answer Unknown, which is what
    // sends the check on to the scripts.
    if (c.registered) world.queries.keys[0] = key_with({"WorkBuddy"});
    if (!c.detect.empty()) world.standin.plan("detect", c.detect);
    if (!c.running.empty()) world.standin.plan("running", c.running);
    EXPECT_EQ(was_absent_before_install(world.ports(), catalog::AppId("workbuddy")), c.absent) << c.what;
    if (!c.registered) {
      // Proven absence must be enough by itself, without starting a script.
      EXPECT_TRUE(world.standin.log().empty()) << c.what;
    }
  }
  World present;
  // With the executable in place the probe answers Present, and no script is planned for this
  // world.
  present.queries.files[USER_EXE] = FileTest::RegularFile;
  EXPECT_FALSE(was_absent_before_install(present.ports(), catalog::AppId("workbuddy")));
}

TEST(WorkBuddyDisplayName, Rules) {
  // Blanks around the name and letter case do not matter, and one or more suffixes in parentheses
  // may follow.
  for (const char* yes : {"WorkBuddy", "workbuddy", " WorkBuddy (User)", "WORKBUDDY (x64) (1.0)", "\tWorkBuddy "})
    EXPECT_TRUE(is_workbuddy_display_name(yes)) << yes;
  // A suffix needs a space before its parenthesis, and any other added word makes it a different
  // program.
  for (const char* no : {"WorkBuddy Portable", "WorkBuddy-Beta", "WorkBuddy(User)", "Work Buddy", ""})
    EXPECT_FALSE(is_workbuddy_display_name(no)) << no;
}

}  // namespace
}  // namespace rz::desktop
