// An install whose program is killed while npm runs: npm and everything it started go with the
// program, and the staging folder it leaves is taken away by a later install, but never while
// its owner still runs.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <fstream>
#include <thread>

#include "core/json.h"
#include "support/fake_npm.h"
#include "support/https_server.h"
#include "support/process_state.h"
#include "support/run.h"
#include "support/temp_dir.h"

namespace rz::test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

class KilledInstall : public ::testing::Test {
 protected:
  KilledInstall() : registry_(codex_registry, {.names = {"registry.npmjs.org"}}) {
    write_fake_npm(dir_.path() / "npm-bin");
    fs::create_directories(home());
  }
  ~KilledInstall() override {
    for (pid_t pid : started_) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    for (pid_t pid : children_) {
      if (process_running(pid)) kill(pid, SIGKILL);
    }
  }

  fs::path home() const { return dir_.path() / "home"; }
  fs::path modules() const { return home() / ".local/lib/node_modules"; }
  std::map<std::string, std::string> env() const {
    auto env = home_env(home());
    for (const auto& [name, value] : registry_.environment({"registry.npmjs.org:443"})) env[name] = value;
    env["PATH"] = (dir_.path() / "npm-bin").string() + ":/usr/bin:/bin";
    env["FAKE_NPM_PID_FILE"] = "";
    env["FAKE_NPM_LOG"] = "";
    return env;
  }
  static std::string install_args() { return Json{{"id", "codex"}, {"mirror", false}}.dump(); }

  struct Started {
    pid_t harness = -1;
    pid_t npm = -1;
    pid_t child = -1;  // npm's own child, when it was asked to start one
  };

  // The numbers written to `file`, once its line is complete.
  static std::vector<long> wait_for_ids(const fs::path& file, std::size_t count) {
    for (auto deadline = std::chrono::steady_clock::now() + 20s; std::chrono::steady_clock::now() < deadline;) {
      std::ifstream in(file);
      std::vector<long> ids(count);
      bool read = true;
      for (auto& id : ids) read = read && static_cast<bool>(in >> id);
      if (read && in.peek() == '\n') return ids;
      std::this_thread::sleep_for(20ms);
    }
    ADD_FAILURE() << "nothing written to " << file;
    return std::vector<long>(count, -1);
  }

  // The harness installing in the background, with an npm that sleeps once it runs, or (with a
  // child of its own) goes on to lay out the package; the ids once npm has written them.
  Started start_install(const std::string& name, bool npm_sleeps, bool npm_child) {
    fs::path pid_file = dir_.path() / (name + ".pid");
    fs::path child_file = dir_.path() / (name + ".child");
    auto vars = env();
    if (npm_sleeps) vars["FAKE_NPM_PID_FILE"] = pid_file.string();
    if (npm_child) vars["FAKE_NPM_CHILD_FILE"] = child_file.string();
    Started started;
    started.harness = start_in_background(invoke_path().string(), {"install", install_args()}, vars);
    EXPECT_GT(started.harness, 0);
    started_.push_back(started.harness);
    if (npm_child) {
      auto ids = wait_for_ids(child_file, 2);
      started.child = static_cast<pid_t>(ids[0]);
      started.npm = static_cast<pid_t>(ids[1]);
      if (started.child > 0) children_.push_back(started.child);
    }
    if (npm_sleeps) started.npm = static_cast<pid_t>(wait_for_ids(pid_file, 1)[0]);
    return started;
  }

  // Kills the harness outright and reaps it.
  void kill_harness(pid_t harness) {
    kill(harness, SIGKILL);
    waitpid(harness, nullptr, 0);
    std::erase(started_, harness);
  }

  static bool ends_within(pid_t pid, std::chrono::milliseconds limit) {
    bool ended = false;
    for (auto deadline = std::chrono::steady_clock::now() + limit;
         !ended && std::chrono::steady_clock::now() < deadline;) {
      ended = !process_running(pid);
      if (!ended) std::this_thread::sleep_for(20ms);
    }
    return ended;
  }

  std::vector<std::string> staging_folders() const {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(modules(), ec), end; !ec && it != end; it.increment(ec)) {
      auto name = it->path().filename().string();
      if (name.rfind(".razozuz-", 0) == 0) names.push_back(name);
    }
    return names;
  }

  // The harness's answer to an install (its last line; progress events come before it).
  std::string install() {
    auto lines = run(invoke_path(), {"install", install_args()}, env()).lines();
    return lines.empty() ? "" : lines.back();
  }

  TempDir dir_;
  HttpsServer registry_;
  std::vector<pid_t> started_;
  std::vector<pid_t> children_;  // not ours to reap: ended here only if a test left them running
};

TEST_F(KilledInstall, NpmDiesWithTheProgramAndItsStagingGoesOnceTheOwnerEnded) {
  auto [harness, npm, child] = start_install("first", true, false);
  ASSERT_GT(npm, 0);
  auto left = staging_folders();
  ASSERT_EQ(left.size(), 1u);

  // Another program's install while the first one runs is turned away as a job of this one
  // would be, and the first folder stays.
  EXPECT_EQ(install(), Json({{"error", "有其他任务正在执行，请稍后再试。"}}).dump());
  EXPECT_EQ(staging_folders(), left);

  kill_harness(harness);
  bool ended = ends_within(npm, 5s);
  EXPECT_TRUE(ended) << "npm outlived the killed program";
  if (!ended) kill(npm, SIGKILL);
  EXPECT_EQ(staging_folders(), left) << "nothing removes the folder by itself";

  // The next install removes the folder the killed program left, and leaves none of its own.
  EXPECT_EQ(install(), "{\"ok\":null}");
  EXPECT_EQ(staging_folders(), std::vector<std::string>{});
  EXPECT_TRUE(fs::is_symlink(home() / ".local/bin/codex"));
}

// What npm starts goes with the killed program too: a child of npm's killed while npm runs, and
// one that still holds npm's output after npm has ended, while the program waits a moment for
// that output to end.
TEST_F(KilledInstall, NpmsChildrenDieWithTheProgram) {
  for (bool npm_sleeps : {true, false}) {
    SCOPED_TRACE(npm_sleeps ? "while npm runs" : "after npm ended");
    Started started = start_install(npm_sleeps ? "running" : "ended", npm_sleeps, true);
    ASSERT_GT(started.child, 0);
    ASSERT_GT(started.npm, 0);
    if (!npm_sleeps) {
      ASSERT_TRUE(ends_within(started.npm, 10s)) << "npm did not end by itself";
    }
    ASSERT_TRUE(process_running(started.child));
    kill_harness(started.harness);
    EXPECT_TRUE(ends_within(started.child, 5s)) << "npm's child outlived the killed program";
    if (!npm_sleeps) continue;
    EXPECT_TRUE(ends_within(started.npm, 5s)) << "npm outlived the killed program";
  }
}

}  // namespace
}  // namespace rz::test
