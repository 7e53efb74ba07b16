// The Linux script runner: exit codes, captured output, the time-out, and children that
// outlive the script.
#include "platform/linux/script_runner.h"

#include <gtest/gtest.h>

#include <chrono>

namespace rz::platform {
namespace {

using namespace std::chrono_literals;
using Ending = ScriptRun::Ending;

ScriptRun sh(const std::string& text, std::chrono::milliseconds timeout = 10s,
             std::map<std::string, std::string> env = {}) {
  PosixScriptRunner runner;
  return runner.run(ScriptCommand{"/bin/sh", {"-c", text}, std::move(env), false}, timeout);
}

TEST(PosixScriptRunner, EndingsAndOutput) {
  struct Case {
    const char* what;
    std::string text;
    Ending ending;
    int code;
    std::string output;
  };
  const Case cases[] = {
      {"success with output", "printf 'v1\\n'", Ending::Exited, 0, "v1\n"},
      {"an exit code", "echo no; exit 13", Ending::Exited, 13, "no\n"},
      {"standard error is not captured", "echo err >&2; exit 2", Ending::Exited, 2, ""},
      {"killed by a signal", "kill -9 $$", Ending::Exited, -1, ""},
      {"the variables it was given", "printf %s \"$RAZOZUZ_ACTION\"", Ending::Exited, 0, "quit"},
  };
  for (const auto& c : cases) {
    auto run = sh(c.text, 10s, {{"RAZOZUZ_ACTION", "quit"}});
    EXPECT_EQ(run.ending, c.ending) << c.what;
    EXPECT_EQ(run.exit_code, c.code) << c.what;
    EXPECT_EQ(run.output, c.output) << c.what;
  }
  PosixScriptRunner runner;
  EXPECT_EQ(runner.run(ScriptCommand{"/nonexistent/powershell.exe", {}, {}, true}, 1s).ending, Ending::StartFailed);
}

TEST(PosixScriptRunner, TimeOutsAndLeftoverChildren) {
  auto start = std::chrono::steady_clock::now();
  auto hung = sh("echo started; sleep 30", 300ms);
  EXPECT_EQ(hung.ending, Ending::TimedOut);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);

  // A background child keeps the output open after the script ended: the script's own answer
  // counts, without waiting for the child.
  start = std::chrono::steady_clock::now();
  auto left = sh("sleep 30 & echo done; exit 0", 20s);
  EXPECT_EQ(left.ending, Ending::Exited);
  EXPECT_EQ(left.exit_code, 0);
  EXPECT_EQ(left.output, "done\n");
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

}  // namespace
}  // namespace rz::platform
