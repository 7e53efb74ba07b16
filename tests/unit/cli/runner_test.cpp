#include <gtest/gtest.h>

#include <signal.h>

#include <fstream>
#include <thread>

#include "cli/runner.h"
#include "cli_fixture.h"
#include "support/process_state.h"

namespace rz::cli {
namespace {

using namespace std::chrono_literals;

Process sh(const std::string& script) { return Process{"/bin/sh", {"-c", script}, {}, std::nullopt}; }

TEST(RunCommand, OutcomesAndMessages) {
  std::atomic<bool> never{false};
  struct Case {
    Process process;
    std::chrono::milliseconds timeout;
    Result<std::string> expected;
  };
  const std::vector<Case> cases = {
      {sh("printf 'codex-cli 1.0.0\\n'"), 5000ms, std::string("codex-cli 1.0.0\n")},
      {sh("printf 'partial'; exit 1"), 5000ms, fail(COMMAND_FAILED_MESSAGE)},
      {sh("sleep 5"), 200ms, fail(TIMEOUT_MESSAGE)},
      {Process{"/nonexistent/program", {}, {}, std::nullopt}, 5000ms, fail(START_FAILED_MESSAGE)},
      {sh("printf '\\377ok'"), 5000ms, std::string("\xEF\xBF\xBDok")},
      {Process{"/bin/sh", {"-c", "printf %s \"$RZ_X\""}, {{"RZ_X", "given"}}, std::nullopt}, 5000ms,
       std::string("given")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(run_command(c.process, c.timeout, never), c.expected) << c.process.args.back();
  }
}

TEST(RunCommand, CancelBeforeStartStartsNothing) {
  rz::test::TempDir dir;
  std::atomic<bool> cancel{true};
  auto marker = dir.path() / "started";
  EXPECT_EQ(run_command(sh("touch '" + marker.string() + "'"), 5000ms, cancel), fail(CANCELLED_INSTALL_MESSAGE));
  EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST(RunCommand, CancelKillsTheWholeGroup) {
  rz::test::TempDir dir;
  auto pid_file = dir.path() / "child.pid";
  std::atomic<bool> cancel{false};
  std::thread canceller([&] {
    test::eventually([&] { return test::holds_a_pid(pid_file); }, 20s);
    cancel.store(true);
  });
  auto started = std::chrono::steady_clock::now();
  auto result = run_command(sh("sleep 30 & echo $! > '" + pid_file.string() + "'; wait"), 30000ms, cancel);
  auto took = std::chrono::steady_clock::now() - started;
  canceller.join();
  EXPECT_EQ(result, fail(CANCELLED_INSTALL_MESSAGE));
  EXPECT_LT(took, 5s);
  pid_t child = 0;
  std::ifstream(pid_file) >> child;
  ASSERT_GT(child, 0);
  // A killed process may take a moment to be scheduled and die; `sleep 30` would take 30 s.
  EXPECT_TRUE(test::eventually([&] { return !rz::test::process_running(child); }, 5s))
      << "the grandchild outlived the cancel";
}

TEST(RunCommand, ALeftoverHolderOfTheOutputIsStopped) {
  rz::test::TempDir dir;
  auto pid_file = dir.path() / "child.pid";
  std::atomic<bool> never{false};
  // The program exits at once while its child keeps the output open.
  auto result = run_command(sh("sleep 30 & echo $! > '" + pid_file.string() + "'; exit 0"), 30000ms, never);
  EXPECT_EQ(result, fail(TIMEOUT_MESSAGE));
  pid_t child = 0;
  std::ifstream(pid_file) >> child;
  ASSERT_GT(child, 0);
  // A killed process may take a moment to be scheduled and die; `sleep 30` would take 30 s.
  EXPECT_TRUE(test::eventually([&] { return !rz::test::process_running(child); }, 5s));
}

// A descendant that left the process group cannot be killed with it, but it must not keep the
// call waiting on the output it still holds.
TEST(RunCommand, ADescendantOutsideTheGroupDoesNotHoldTheCallOpen) {
  rz::test::TempDir dir;
  auto pid_file = dir.path() / "escaped.pid";
  const std::string escape = "setsid sleep 30 & echo $! > '" + pid_file.string() + "'; ";
  std::atomic<bool> never{false};
  std::atomic<bool> cancel{false};
  std::thread canceller([&] {
    test::eventually([&] { return test::holds_a_pid(pid_file); }, 20s);
    cancel.store(true);
  });
  auto started = std::chrono::steady_clock::now();
  auto cancelled = run_command(sh(escape + "wait"), 30000ms, cancel);
  canceller.join();
  EXPECT_EQ(cancelled, fail(CANCELLED_INSTALL_MESSAGE));
  EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
  pid_t escaped = 0;
  std::ifstream(pid_file) >> escaped;
  if (escaped > 0) kill(escaped, SIGKILL);

  std::filesystem::remove(pid_file);
  started = std::chrono::steady_clock::now();
  EXPECT_EQ(run_command(sh(escape + "exit 0"), 30000ms, never), fail(TIMEOUT_MESSAGE));
  EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
  escaped = 0;
  std::ifstream(pid_file) >> escaped;
  if (escaped > 0) kill(escaped, SIGKILL);
}

TEST(RunCommand, KeepsTheFirstBytesOfALongOutput) {
  std::atomic<bool> never{false};
  // 300000 bytes of 'a' after a 2-byte character that straddles the cap.
  std::string script = "head -c 262143 /dev/zero | tr '\\0' 'a'; printf '\\303\\251'; head -c 40000 /dev/zero";
  auto result = run_command(sh(script), 20000ms, never);
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(result->size(), 262143u + 3u);
  EXPECT_EQ(result->substr(262143), "\xEF\xBF\xBD");
}

}  // namespace
}  // namespace rz::cli
