// An install whose program is killed while npm runs: npm goes with the program, and the staging
// folder it leaves is taken away by a later install, but never while its owner still runs.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <thread>

#include "core/json.h"
#include "support/fake_npm.h"
#include "support/https_server.h"
#include "support/process_state.h"
#include "support/run.h"
#include "support/temp_dir.h"

extern char** environ;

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

  // The harness installing with an npm that sleeps, in the background; npm's id once it runs.
  std::pair<pid_t, pid_t> start_sleeping_install(const std::string& name) {
    fs::path pid_file = dir_.path() / (name + ".pid");
    auto vars = env();
    vars["FAKE_NPM_PID_FILE"] = pid_file.string();
    std::vector<std::string> text;
    for (char** e = environ; *e; ++e) {
      std::string entry = *e;
      if (!vars.contains(entry.substr(0, entry.find('=')))) text.push_back(entry);
    }
    for (const auto& [k, v] : vars) {
      if (!v.empty()) text.push_back(k + "=" + v);
    }
    std::vector<char*> envp;
    for (auto& t : text) envp.push_back(t.data());
    envp.push_back(nullptr);
    std::string program = invoke_path().string(), command = "install", args = install_args();
    char* argv[] = {program.data(), command.data(), args.data(), nullptr};
    pid_t harness = -1;
    EXPECT_EQ(posix_spawn(&harness, program.c_str(), nullptr, nullptr, argv, envp.data()), 0);
    started_.push_back(harness);
    for (auto deadline = std::chrono::steady_clock::now() + 20s; std::chrono::steady_clock::now() < deadline;) {
      std::ifstream in(pid_file);
      long npm = 0;
      if (in >> npm && in.peek() == '\n') return {harness, static_cast<pid_t>(npm)};
      std::this_thread::sleep_for(20ms);
    }
    ADD_FAILURE() << "npm never started";
    return {harness, -1};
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
};

TEST_F(KilledInstall, NpmDiesWithTheProgramAndItsStagingGoesOnceTheOwnerEnded) {
  auto [harness, npm] = start_sleeping_install("first");
  ASSERT_GT(npm, 0);
  auto left = staging_folders();
  ASSERT_EQ(left.size(), 1u);

  // Another install while the first one's program runs: the first folder stays.
  EXPECT_EQ(install(), "{\"ok\":null}");
  EXPECT_EQ(staging_folders(), left);

  kill(harness, SIGKILL);
  waitpid(harness, nullptr, 0);
  std::erase(started_, harness);
  bool ended = false;
  for (auto deadline = std::chrono::steady_clock::now() + 5s; !ended && std::chrono::steady_clock::now() < deadline;) {
    ended = !process_running(npm);
    if (!ended) std::this_thread::sleep_for(20ms);
  }
  EXPECT_TRUE(ended) << "npm outlived the killed program";
  if (!ended) kill(npm, SIGKILL);
  EXPECT_EQ(staging_folders(), left) << "nothing removes the folder by itself";

  // The next install removes the folder the killed program left, and leaves none of its own.
  EXPECT_EQ(install(), "{\"ok\":null}");
  EXPECT_EQ(staging_folders(), std::vector<std::string>{});
  EXPECT_TRUE(fs::is_symlink(home() / ".local/bin/codex"));
}

}  // namespace
}  // namespace rz::test
