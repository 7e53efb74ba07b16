// A per-user install updated to the next release, end to end: `cmake --install` into a
// throwaway prefix (version A), a release of version B packed and signed by scripts/release with
// the test key, served by a local HTTPS server standing in for the release host, and
// `update_self` run by the installed program itself. The installed programs are the ones built
// with the test key (razozuz-signed and the harness razozuz-invoke-signed, and -next for B), so
// the update replaces the tree the running process came from.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "core/json.h"
#include "e2e/window/webdriver.h"
#include "support/https_server.h"
#include "support/run.h"
#include "support/temp_dir.h"

namespace rz::test {
namespace fs = std::filesystem;
namespace {

const std::string CURRENT_VERSION = "0.1.15";
const std::string NEXT_VERSION = RAZOZUZ_TEST_NEXT_VERSION;
const std::string RELEASES_URL = "https://releases.razozuz.com/desktop/releases";

fs::path data_file(const std::string& name) { return fs::path(RAZOZUZ_TESTDATA_DIR) / "updater" / name; }

std::string progress(const std::string& stage, const std::string& percent = "null") {
  return R"({"event":"download-progress","payload":{"id":"self","percent":)" + percent + R"(,"phase":null,"stage":")" +
         stage + "\"}}";
}

// Copies a program of the build into a tree, without its debug information (as a release
// build would be), so that packing the tree stays quick.
void copy_program(const fs::path& from, const fs::path& to) {
  ASSERT_EQ(run("/usr/bin/env", {"strip", "-o", to.string(), from.string()}).status, 0);
  fs::permissions(to, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                          fs::perms::others_exec);
}

// The processes whose program is the file `program` (matched by device and inode).
std::vector<pid_t> processes_running(const struct stat& program) {
  std::vector<pid_t> found;
  std::error_code error;
  for (fs::directory_iterator it("/proc", error), end; !error && it != end; it.increment(error)) {
    struct stat exe {};
    const std::string name = it->path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    if (::stat((it->path() / "exe").c_str(), &exe) == 0 && exe.st_dev == program.st_dev && exe.st_ino == program.st_ino)
      found.push_back(std::stoi(name));
  }
  return found;
}

// The restart waiters: shells whose name argument is "razozuz-restart".
std::vector<pid_t> waiters() {
  std::vector<pid_t> found;
  std::error_code error;
  for (fs::directory_iterator it("/proc", error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    if (read_file(it->path() / "cmdline").find("razozuz-restart") != std::string::npos)
      found.push_back(std::stoi(name));
  }
  return found;
}

// A process's id, state and parent, from /proc.
std::string describe(pid_t pid) {
  std::string stat = read_file(fs::path("/proc") / std::to_string(pid) / "stat");
  auto close = stat.rfind(')');
  return std::to_string(pid) + (close == std::string::npos ? " (gone)" : stat.substr(close + 1, 16));
}

class InstallUpdate : public ::testing::Test {
 protected:
  void SetUp() override {
    prefix_ = root_.path() / "prefix";
    env_ = home_env(root_.path() / "home");
    env_["XDG_CONFIG_HOME"] = (root_.path() / "home" / "config").string();
    // Version A: the real install rules, then the harness beside the program.
    auto installed = run("/usr/bin/env",
                         {"cmake", "--install", build_dir().string(), "--strip", "--prefix", prefix_.string()}, env_);
    ASSERT_EQ(installed.status, 0) << installed.out;
    copy_program(build_dir() / "tests" / "razozuz-invoke-signed", tree() / "bin" / "razozuz-invoke");
    copy_program(build_dir() / "tests" / "razozuz-signed", tree() / "bin" / "razozuz");

    // Version B: the same install rules into a staging folder, B's harness, then the release.
    fs::path stage = root_.path() / "stage";
    std::map<std::string, std::string> staged = env_;
    staged["DESTDIR"] = stage.string();
    ASSERT_EQ(
        run("/usr/bin/env", {"cmake", "--install", build_dir().string(), "--strip", "--prefix", "/prefix"}, staged)
            .status,
        0);
    fs::path tree_b = stage / "prefix" / "lib" / "razozuz";
    copy_program(build_dir() / "tests" / "razozuz-invoke-signed-next", tree_b / "bin" / "razozuz-invoke");
    copy_program(build_dir() / "tests" / "razozuz-signed-next", tree_b / "bin" / "razozuz");
    std::ofstream(tree_b / ".razozuz-tree", std::ios::trunc) << "Razozuz " << NEXT_VERSION << "\n";
    auto released =
        run(source_dir() / "scripts" / "release",
            {"--secret-key", data_file("test.key").string(), "--tree", tree_b.string(), "--version", NEXT_VERSION,
             "--out", (root_.path() / "out").string(), "--base", RELEASES_URL + "/", "--notes", "下一个版本"},
            env_);
    ASSERT_EQ(released.status, 0) << released.out;
    archive_ = root_.path() / "out" / NEXT_VERSION / ("razozuz-" + NEXT_VERSION + "-linux-x86_64.tar.xz");
    ASSERT_TRUE(fs::exists(archive_));

    server_ = std::make_unique<HttpsServer>(
        [this](const HttpRequest& req) {
          const std::string prefix = "/desktop/releases/";
          if (req.target.rfind(prefix, 0) != 0 || req.target.find("..") != std::string::npos) {
            return Reply::text(404, "");
          }
          std::string body = read_file(root_.path() / "out" / req.target.substr(prefix.size()));
          return body.empty() ? Reply::text(404, "") : Reply::text(200, body);
        },
        ServerOptions{.names = {"releases.razozuz.com"}});
    for (const auto& [k, v] : server_->environment({"releases.razozuz.com:443"})) env_[k] = v;
  }

  fs::path tree() const { return prefix_ / "lib" / "razozuz"; }
  fs::path harness() const { return tree() / "bin" / "razozuz-invoke"; }

  // check_update, then update_self, then `extra` more calls.
  RunResult update(const std::string& extra = "") {
    std::string calls = R"({"cmd":"check_update","args":{}})"
                        "\n"
                        R"({"cmd":"update_self","args":{"version":")" +
                        NEXT_VERSION + "\"}}\n" + extra;
    return run(harness(), {"--script", root_.write("calls.jsonl", calls).string()}, env_);
  }

  std::vector<std::string> lib_entries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(prefix_ / "lib")) names.push_back(e.path().filename().string());
    return names;
  }

  TempDir root_;
  fs::path prefix_;
  fs::path archive_;
  std::map<std::string, std::string> env_;
  std::unique_ptr<HttpsServer> server_;
};

TEST_F(InstallUpdate, InstallsTheSignedReleaseInPlaceOfTheRunningTree) {
  // The install itself: the tree, the link, the desktop entry owning the scheme.
  EXPECT_EQ(read_file(tree() / ".razozuz-tree"), "Razozuz " + CURRENT_VERSION + "\n");
  EXPECT_EQ(fs::read_symlink(prefix_ / "bin" / "razozuz"), "../lib/razozuz/bin/razozuz");
  std::string entry = read_file(prefix_ / "share" / "applications" / "cc.razozuz.desktop.desktop");
  EXPECT_NE(entry.find("\nExec=" + (prefix_ / "bin" / "razozuz").string() + " %u\n"), std::string::npos) << entry;
  EXPECT_NE(entry.find("\nMimeType=x-scheme-handler/razozuz;\n"), std::string::npos) << entry;

  // A job asked for right after the update finds the permit still held: the program is about
  // to end for its restart.
  auto result = update(R"({"cmd":"fix_path","args":{}})"
                       "\n");
  EXPECT_EQ(result.status, 0);
  auto lines = result.lines();
  ASSERT_GE(lines.size(), 6u) << result.out;
  EXPECT_EQ(lines.back(), R"({"error":"有其他任务正在执行，请稍后再试。"})");
  lines.pop_back();
  EXPECT_EQ(lines[0], R"({"ok":{"enabled":true,"version":")" + NEXT_VERSION + R"(","notes":"下一个版本"}})");
  EXPECT_EQ(lines[1], progress("正在确认更新版本"));
  EXPECT_EQ(lines[lines.size() - 2], progress("正在校验并安装"));
  EXPECT_EQ(lines.back(), R"({"ok":null})");
  for (std::size_t i = 2; i + 2 < lines.size(); ++i) {
    EXPECT_EQ(lines[i].rfind(R"({"event":"download-progress","payload":{"id":"self","percent":)", 0), 0u) << lines[i];
    EXPECT_NE(lines[i].find(R"("stage":"下载 Razozuz 更新")"), std::string::npos) << lines[i];
  }
  EXPECT_NE(lines[lines.size() - 3].find(R"("percent":100.0)"), std::string::npos) << lines[lines.size() - 3];

  // B is in place and is what runs now; the old tree and the staging folder are gone.
  EXPECT_EQ(read_file(tree() / ".razozuz-tree"), "Razozuz " + NEXT_VERSION + "\n");
  EXPECT_EQ(lib_entries(), std::vector<std::string>{"razozuz"});
  EXPECT_EQ(run(harness(), {"check_update"}, env_).out, R"({"ok":{"enabled":true}})"
                                                        "\n");
  EXPECT_TRUE(fs::exists(prefix_ / "bin" / "razozuz"));
}

TEST_F(InstallUpdate, ATamperedArchiveLeavesTheInstalledProgramWorking) {
  std::string bytes = read_file(archive_);
  bytes[bytes.size() / 2] ^= 0x01;
  std::ofstream(archive_, std::ios::binary | std::ios::trunc) << bytes;

  auto lines = update().lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), R"({"error":"更新签名验证或安装失败，请稍后重试或前往官网。"})");
  EXPECT_EQ(lines[lines.size() - 2], progress("正在校验并安装"));

  EXPECT_EQ(read_file(tree() / ".razozuz-tree"), "Razozuz " + CURRENT_VERSION + "\n");
  EXPECT_EQ(lib_entries(), std::vector<std::string>{"razozuz"});
  // Still A: it still sees B as an update.
  EXPECT_EQ(run(harness(), {"check_update"}, env_).out, R"({"ok":{"enabled":true,"version":")" + NEXT_VERSION +
                                                            R"(","notes":"下一个版本"}})"
                                                            "\n");
}

// The installed tree belongs to another user (here root; the program runs as nobody): the
// update is verified but cannot be put in place, and the installed tree stays as it was.
TEST_F(InstallUpdate, APrefixTheUserCannotWriteGivesTheInstallMessage) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the program as another user";
  const uid_t nobody = 65534;
  fs::path home = root_.path() / "nobody-home";
  fs::create_directories(home);
  auto env = env_;
  for (const auto& [k, v] : home_env(home)) env[k] = v;
  env["XDG_CONFIG_HOME"] = (home / "config").string();
  // What the other user reads: the calls and the test CA, in a folder of its own.
  fs::copy_file(env_["RAZOZUZ_CA_FILE"], home / "ca.pem");
  env["RAZOZUZ_CA_FILE"] = (home / "ca.pem").string();
  std::string calls = R"({"cmd":"update_self","args":{"version":")" + NEXT_VERSION + "\"}}\n";
  std::ofstream(home / "calls.jsonl") << calls;
  ::chmod(root_.path().c_str(), 0755);
  for (const auto& e : fs::recursive_directory_iterator(home)) ASSERT_EQ(::lchown(e.path().c_str(), nobody, nobody), 0);
  ASSERT_EQ(::chown(home.c_str(), nobody, nobody), 0);

  auto result = run("/usr/bin/setpriv",
                    {"--reuid=65534", "--regid=65534", "--clear-groups", "--", harness().string(), "--script",
                     (home / "calls.jsonl").string()},
                    env);
  auto lines = result.lines();
  ASSERT_FALSE(lines.empty()) << result.out;
  EXPECT_EQ(lines[lines.size() - 2], progress("正在校验并安装"));
  EXPECT_EQ(lines.back(), R"({"error":"更新签名验证或安装失败，请稍后重试或前往官网。"})");
  EXPECT_EQ(read_file(tree() / ".razozuz-tree"), "Razozuz " + CURRENT_VERSION + "\n");
  EXPECT_EQ(lib_entries(), std::vector<std::string>{"razozuz"});
}

// The window itself: updated through its page, it ends, and the program of the new tree starts
// in its place (without the automation flag, as a user's start would).
TEST_F(InstallUpdate, TheRunningWindowRestartsIntoTheNewTree) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (run under xvfb-run)";
  fs::path runtime = root_.path() / "runtime";
  fs::create_directories(runtime);
  ::chmod(runtime.c_str(), 0700);
  auto env = env_;
  env["XDG_RUNTIME_DIR"] = runtime.string();
  env["MESA_SHADER_CACHE_DISABLE"] = "true";
  fs::create_directories(env["XDG_CACHE_HOME"]);

  pid_t restarted = -1;
  {
    struct stat old_program {};
    ASSERT_EQ(::stat((tree() / "bin" / "razozuz").c_str(), &old_program), 0);
    WebDriverSession session(environment_with(env), {"--automation"}, tree() / "bin" / "razozuz");
    ASSERT_TRUE(session.started()) << session.failure();
    EXPECT_EQ(session.run_async("call('plugin:app|version').then(done);"), Json({{"ok", CURRENT_VERSION}}));
    EXPECT_EQ(session.run_async("call('update_self', {version: '" + NEXT_VERSION + "'}).then(done);"),
              Json({{"ok", nullptr}}));
    EXPECT_EQ(read_file(tree() / ".razozuz-tree"), "Razozuz " + NEXT_VERSION + "\n");

    // The new program: a process started from the file now at the tree's path.
    struct stat installed {};
    ASSERT_EQ(::stat((tree() / "bin" / "razozuz").c_str(), &installed), 0);
    for (int i = 0; i < 900 && restarted < 0; ++i) {  // up to 90 s on a busy machine
      for (pid_t pid : processes_running(installed)) restarted = pid;
      if (restarted < 0) ::usleep(100 * 1000);
    }
    // What a failure leaves, so that its cause can be told: the old program (still running, or
    // a zombie nobody reaped, which keeps the waiter waiting) and the waiter.
    if (restarted < 0) {
      for (pid_t pid : processes_running(old_program)) ADD_FAILURE() << "old program still there: " << describe(pid);
      for (pid_t pid : waiters()) ADD_FAILURE() << "waiter: " << describe(pid);
    }
  }
  ASSERT_GT(restarted, 0) << "the new program did not start";
  std::string cmdline = read_file(fs::path("/proc") / std::to_string(restarted) / "cmdline");
  EXPECT_EQ(cmdline.find("--automation"), std::string::npos) << cmdline;
  // It is no child of the test's: wait for it to have ended (gone, or a zombie waiting for
  // whoever adopted it) before its home is removed.
  ::kill(restarted, SIGTERM);
  auto running = [&] {
    std::string stat = read_file(fs::path("/proc") / std::to_string(restarted) / "stat");
    auto close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
  };
  for (int i = 0; i < 100 && running(); ++i) ::usleep(100 * 1000);
  EXPECT_FALSE(running());
}

TEST(PerUserInstall, TheDesktopEntryNamesTheProgramOfAnyUsablePrefix) {
  enum class Exec { Plain, Quoted, Refused };
  struct Case {
    const char* prefix;
    Exec exec;
  };
  const std::vector<Case> cases = {
      {"plain", Exec::Plain},         {"with space", Exec::Quoted},   {"with(paren)", Exec::Quoted},
      {"with$dollar", Exec::Refused}, {"with\"quote", Exec::Refused}, {"with%percent", Exec::Refused},
  };
  for (const auto& c : cases) {
    TempDir root;
    fs::path prefix = root.path() / c.prefix;
    auto env = home_env(root.path() / "home");
    env["XDG_CONFIG_HOME"] = (root.path() / "home" / "config").string();
    auto installed =
        run("/usr/bin/env", {"cmake", "--install", build_dir().string(), "--prefix", prefix.string()}, env);
    if (c.exec == Exec::Refused) {
      EXPECT_NE(installed.status, 0) << c.prefix;
      EXPECT_FALSE(fs::exists(prefix / "lib")) << c.prefix;
      continue;
    }
    ASSERT_EQ(installed.status, 0) << c.prefix;
    std::string program = (prefix / "bin" / "razozuz").string();
    if (c.exec == Exec::Quoted) program = "\"" + program + "\"";
    std::string entry = read_file(prefix / "share" / "applications" / "cc.razozuz.desktop.desktop");
    EXPECT_NE(entry.find("\nExec=" + program + " %u\n"), std::string::npos) << entry;
  }
}

}  // namespace
}  // namespace rz::test
