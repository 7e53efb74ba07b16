// The real Linux process port: a captured child dies with the program that started it, however
// that program ends, and a process is told apart from a later one given the same id.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <thread>

#include "platform/process.h"
#include "support/process_state.h"
#include "support/temp_dir.h"

namespace rz::platform {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The number written to `file`, once it is there.
pid_t wait_for_pid(const fs::path& file) {
  for (auto deadline = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < deadline;) {
    std::ifstream in(file);
    long pid = 0;
    if (in >> pid && in.peek() == '\n') return static_cast<pid_t>(pid);
    std::this_thread::sleep_for(20ms);
  }
  return -1;
}

bool ends_within(pid_t pid, std::chrono::milliseconds limit) {
  for (auto deadline = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < deadline;) {
    if (!test::process_running(pid)) return true;
    std::this_thread::sleep_for(20ms);
  }
  return !test::process_running(pid);
}

// A program (a fork of this test) runs a long child on a worker thread, as the install flow
// does, and is killed outright: the child must not outlive it.
TEST(ProcessPort, ACapturedChildDiesWithAKilledProgram) {
  rz::test::TempDir dir;
  const fs::path pid_file = dir.path() / "child.pid";
  ChildSpec spec{"/bin/sh",
                 {"-c", "echo $$ > \"$PID_FILE\"; exec sleep 120"},
                 {{"PID_FILE", pid_file.string()}, {"PATH", "/usr/bin:/bin"}},
                 std::nullopt};
  pid_t program = fork();
  ASSERT_GE(program, 0);
  if (program == 0) {
    std::atomic<bool> never{false};
    std::thread worker([&] { run_captured(spec, {200s, 1024, 2s}, never); });
    worker.join();
    _exit(0);
  }
  pid_t child = wait_for_pid(pid_file);
  ASSERT_GT(child, 0);
  EXPECT_TRUE(test::process_running(child));
  kill(program, SIGKILL);
  int status = 0;
  waitpid(program, &status, 0);
  bool ended = ends_within(child, 5s);
  EXPECT_TRUE(ended) << "the child outlived the killed program";
  if (!ended) kill(child, SIGKILL);
}

TEST(ProcessPort, StartFailuresLeaveNothingRunning) {
  const std::atomic<bool> never{false};
  ChildSpec missing{"/nonexistent/program", {}, {}, std::nullopt};
  EXPECT_EQ(run_captured(missing, {5s, 1024, 2s}, never).end, Captured::End::NotStarted);
  ChildSpec no_folder{"/bin/true", {}, {}, fs::path("/nonexistent/folder")};
  EXPECT_EQ(run_captured(no_folder, {5s, 1024, 2s}, never).end, Captured::End::NotStarted);
  // The working folder, the environment and the empty standard input reach the child.
  rz::test::TempDir dir;
  ChildSpec shown{"/bin/sh", {"-c", "pwd; printf '%s\\n' \"$RZ_X\"; cat; echo end"}, {{"RZ_X", "given"}}, dir.path()};
  Captured run = run_captured(shown, {5s, 1024, 2s}, never);
  EXPECT_EQ(run.end, Captured::End::Exited);
  EXPECT_EQ(run.output, fs::canonical(dir.path()).string() + "\ngiven\nend\n");
}

// How the program ended reaches the runner as it was: its exit code, or -1 for a signal (a core
// dump included).
TEST(ProcessPort, TheExitCodeOrTheSignalReachesTheRunner) {
  const std::atomic<bool> never{false};
  struct Case {
    const char* script;
    int exit_code;
  };
  const Case cases[] = {
      {"exit 0", 0},         {"exit 3", 3},         {"exit 255", 255},
      {"kill -TERM $$", -1}, {"kill -KILL $$", -1}, {"ulimit -c 0; kill -QUIT $$", -1},
  };
  for (const Case& c : cases) {
    ChildSpec spec{"/bin/sh", {"-c", c.script}, {{"PATH", "/usr/bin:/bin"}}, std::nullopt};
    Captured run = run_captured(spec, {5s, 1024, 2s}, never);
    EXPECT_EQ(run.end, Captured::End::Exited) << c.script;
    EXPECT_EQ(run.exit_code, c.exit_code) << c.script;
  }
}

TEST(ProcessPort, IdentityTellsAReusedIdApart) {
  const ProcessIdentity self = current_process();
  EXPECT_EQ(self.pid, static_cast<std::uint64_t>(getpid()));
  ASSERT_NE(self.start.find('/'), std::string::npos);
  const std::string boot = self.start.substr(0, self.start.find('/'));
  struct Case {
    const char* name;
    ProcessIdentity process;
    Liveness expected;
  } cases[] = {
      {"this process", self, Liveness::Running},
      {"same id, other start", {self.pid, boot + "/1"}, Liveness::Gone},
      {"earlier boot", {self.pid, "another-boot/" + self.start.substr(self.start.find('/') + 1)}, Liveness::Gone},
      {"no such id", {4194305, boot + "/1"}, Liveness::Gone},
      {"start unknown", {self.pid, ""}, Liveness::Unknown},
      {"no id", {0, self.start}, Liveness::Unknown},
  };
  for (const auto& c : cases) EXPECT_EQ(process_liveness(c.process), c.expected) << c.name;
}

}  // namespace
}  // namespace rz::platform
