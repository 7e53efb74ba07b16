// The command-line branch of an install with a fake npm that records its arguments and lays
// out what the real one would.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <thread>

#include "app/app_handle.h"
#include "cli/entry.h"
#include "cli/install.h"
#include "cli/probe.h"
#include "cli/runner.h"
#include "cli_fixture.h"
#include "support/process_state.h"

namespace rz::cli {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A fake npm: "--version" prints 10.9.2; an install writes the package named by its argument
// ("<package>@<version>") into the folder after "--prefix", with a command printing
// FAKE_INSTALLED (or the version asked for). FAKE_NPM_SLEEP makes it wait first, and
// FAKE_NPM_VERSION_SLEEP makes it answer "--version" late.
const char* const FAKE_NPM = R"(#!/bin/sh
if [ "$1" = "--version" ]; then [ -n "$FAKE_NPM_VERSION_SLEEP" ] && sleep "$FAKE_NPM_VERSION_SLEEP"; echo 10.9.2; exit 0; fi
printf '%s\n' "$@" > "$FAKE_NPM_LOG"
if [ -n "$FAKE_NPM_SLEEP" ]; then sleep "$FAKE_NPM_SLEEP" & echo $! > "$FAKE_NPM_LOG.pid"; wait; fi
[ -n "$FAKE_NPM_FAIL" ] && exit 1
prefix=""; spec=""
while [ $# -gt 0 ]; do
  case "$1" in
    --prefix) prefix="$2"; shift ;;
    --*) ;;
    install) ;;
    *) spec="$1" ;;
  esac
  shift
done
package="${spec%@*}"; version="${spec##*@}"
out="${FAKE_INSTALLED:-$version}"
mkdir -p "$prefix/lib/node_modules/$package" "$prefix/bin"
printf '{"bin":{"codex":"cli.js"}}' > "$prefix/lib/node_modules/$package/package.json"
printf 'console.log("codex-cli %s")\n' "$out" > "$prefix/lib/node_modules/$package/cli.js"
chmod 755 "$prefix/lib/node_modules/$package/cli.js"
ln -s "../lib/node_modules/$package/cli.js" "$prefix/bin/codex"
)";

struct InstallWorld {
  rz::test::TempDir dir;
  rz::test::RecordingUi ui;
  rz::test::FakePorts ports;
  app::Runtime runtime;
  app::States states;
  app::AppHandle handle{ui, ports.ports(), runtime, states};
  fs::path home = dir.path() / "home";
  fs::path npm_dir = dir.path() / "npm-bin";
  fs::path log = dir.path() / "npm.log";

  InstallWorld() {
    fs::create_directories(home);
    ports.folders.profile_dir = home;
    test::write_program(npm_dir / "npm", FAKE_NPM);
    ports.env.vars["PATH"] = npm_dir.string() + ":/usr/bin:/bin";
    setenv("FAKE_NPM_LOG", log.string().c_str(), 1);
    unsetenv("FAKE_NPM_SLEEP");
    unsetenv("FAKE_NPM_FAIL");
    unsetenv("FAKE_INSTALLED");
    unsetenv("FAKE_NPM_VERSION_SLEEP");
  }
  Status install(const std::string& version, std::atomic<bool>& cancel, SwapFiles& files = real_swap_files()) {
    return install_cli(handle, catalog::AppId("codex"), version, false, cancel, files);
  }
  std::vector<std::string> stages() {
    std::vector<std::string> out;
    for (const auto& e : ui.events()) out.push_back(e.payload["stage"].get<std::string>());
    return out;
  }
  std::vector<std::string> leftovers() {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(home / ".local/lib/node_modules", ec)) {
      if (e.path().filename().string().rfind(".razozuz-", 0) == 0) names.push_back(e.path().string());
    }
    return names;
  }
};

TEST(InstallCli, InstallsIntoTheUserPrefixThroughStaging) {
  InstallWorld world;
  std::atomic<bool> cancel{false};
  ASSERT_EQ(world.install("1.2.3", cancel), ok());
  EXPECT_EQ(world.stages(), (std::vector<std::string>{STAGE_CHECK_ENVIRONMENT, STAGE_NPM_OFFICIAL, STAGE_VERIFY,
                                                      STAGE_SWITCH, STAGE_DONE}));
  EXPECT_TRUE(fs::is_symlink(world.home / ".local/bin/codex"));
  EXPECT_TRUE(world.leftovers().empty());
  std::ifstream in(world.log);
  std::vector<std::string> args;
  for (std::string line; std::getline(in, line);) args.push_back(line);
  ASSERT_GE(args.size(), 2u);
  EXPECT_EQ(args[args.size() - 2], "--prefix");
  auto staging = fs::path(args.back()).filename().string();
  EXPECT_EQ(staging.rfind(".razozuz-", 0), 0u);
  EXPECT_EQ(staging.size(), 15u);
}

// A PATH entry that links to the command folder (~/bin -> ~/.local/bin): the probe, the update
// and what the user's command runs afterwards all go through the real prefix, ~/.local.
TEST(InstallCli, ACommandFolderReachedThroughALinkUpdatesTheRealPrefix) {
  InstallWorld world;
  std::atomic<bool> cancel{false};
  ASSERT_EQ(world.install("1.2.3", cancel), ok());
  fs::create_directory_symlink(".local/bin", world.home / "bin");
  world.ports.env.vars["PATH"] = (world.home / "bin").string() + ":" + world.npm_dir.string() + ":/usr/bin:/bin";
  const System system = system_of(world.handle);

  auto before = detect_cli(system, catalog::AppId("codex"));
  ASSERT_TRUE(before);
  EXPECT_EQ(before->version, "1.2.3");
  // What a launch starts: the package's script in the real prefix.
  auto paths = search_paths(system);
  ASSERT_TRUE(paths);
  auto entry = resolve_entry(system, *paths, world.home / "bin" / "codex");
  ASSERT_TRUE(entry) << entry.error();
  ASSERT_TRUE(entry->script);
  EXPECT_EQ(fs::canonical(*entry->script), fs::canonical(world.home / ".local/lib/node_modules/@openai/codex/cli.js"));
  ASSERT_EQ(world.install("2.0.0", cancel), ok());
  EXPECT_FALSE(fs::exists(world.home / "lib"));
  auto after = detect_cli(system, catalog::AppId("codex"));
  ASSERT_TRUE(after);
  EXPECT_EQ(after->version, "2.0.0");
  EXPECT_EQ(after->path, (world.home / "bin" / "codex").string());
  EXPECT_EQ(fs::canonical(world.home / "bin" / "codex"),
            fs::canonical(world.home / ".local/lib/node_modules/@openai/codex/cli.js"));
  EXPECT_TRUE(world.leftovers().empty());
}

TEST(InstallCli, AWrongStagedVersionLeavesTheInstallAlone) {
  InstallWorld world;
  std::atomic<bool> cancel{false};
  ASSERT_EQ(world.install("1.2.3", cancel), ok());
  setenv("FAKE_INSTALLED", "1.2.4", 1);
  EXPECT_EQ(world.install("2.0.0", cancel), fail(VERIFY_FAILED_MESSAGE));
  std::ifstream cli(world.home / ".local/lib/node_modules/@openai/codex/cli.js");
  std::string text((std::istreambuf_iterator<char>(cli)), {});
  EXPECT_NE(text.find("1.2.3"), std::string::npos);
  EXPECT_TRUE(world.leftovers().empty());
}

TEST(InstallCli, RefusesAnOrphanPackageFolder) {
  InstallWorld world;
  fs::create_directories(world.home / ".local/lib/node_modules/@openai/codex");
  std::atomic<bool> cancel{false};
  EXPECT_EQ(world.install("1.2.3", cancel), fail(FOREIGN_FILES_MESSAGE));
  EXPECT_TRUE(world.leftovers().empty());
}

TEST(InstallCli, NpmFailureAndCancel) {
  InstallWorld world;
  std::atomic<bool> cancel{false};
  setenv("FAKE_NPM_FAIL", "1", 1);
  EXPECT_EQ(world.install("1.2.3", cancel), fail(COMMAND_FAILED_MESSAGE));
  EXPECT_TRUE(world.leftovers().empty());
  unsetenv("FAKE_NPM_FAIL");

  setenv("FAKE_NPM_SLEEP", "30", 1);
  std::thread canceller([&] {
    auto pid_file = world.log.string() + ".pid";
    test::eventually([&] { return test::holds_a_pid(pid_file); }, 20s);
    cancel.store(true);
  });
  auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(world.install("1.2.3", cancel), fail(CANCELLED_INSTALL_MESSAGE));
  auto took = std::chrono::steady_clock::now() - started;
  canceller.join();
  EXPECT_LT(took, 10s);
  EXPECT_TRUE(world.leftovers().empty());
  // npm's own child went with it.
  pid_t child = 0;
  std::ifstream(world.log.string() + ".pid") >> child;
  ASSERT_GT(child, 0);
  // A killed process may take a moment to be scheduled and die; the fake npm's sleep lasts 30 s.
  EXPECT_TRUE(test::eventually([&] { return !rz::test::process_running(child); }, 5s));
}

// A cancel while a version probe of the install hangs (npm answering "--version" late) ends the
// job at once as cancelled, not after the probe's own time-out with a message about npm.
TEST(InstallCli, ACancelDuringAVersionProbeEndsTheInstall) {
  InstallWorld world;
  std::atomic<bool> cancel{false};
  setenv("FAKE_NPM_VERSION_SLEEP", "30", 1);
  std::thread canceller([&] {
    std::this_thread::sleep_for(300ms);
    cancel.store(true);
  });
  auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(world.install("1.2.3", cancel), fail(CANCELLED_INSTALL_MESSAGE));
  auto took = std::chrono::steady_clock::now() - started;
  canceller.join();
  unsetenv("FAKE_NPM_VERSION_SLEEP");
  EXPECT_LT(took, 5s);  // the probe alone waits 8 s
  EXPECT_FALSE(fs::exists(world.log)) << "npm ran";
}

// Fails every rename from the given one (counted from 1) on.
class FailingRenames : public SwapFiles {
 public:
  explicit FailingRenames(int from) : from_(from) {}
  std::error_code rename(const fs::path& from, const fs::path& to) override {
    if (++count_ >= from_) return std::make_error_code(std::errc::device_or_resource_busy);
    return SwapFiles::rename(from, to);
  }

 private:
  int from_;
  int count_ = 0;
};

TEST(InstallCli, AFailedSwapAndAnIncompleteUndo) {
  InstallWorld world;
  std::atomic<bool> cancel{false};
  ASSERT_EQ(world.install("1.2.3", cancel), ok());

  // The second move fails and the undo succeeds: everything is back, nothing is left.
  class FailSecond : public SwapFiles {
   public:
    int count = 0;
    std::error_code rename(const fs::path& from, const fs::path& to) override {
      if (++count == 2) return std::make_error_code(std::errc::device_or_resource_busy);
      return SwapFiles::rename(from, to);
    }
  } second;
  auto undone = world.install("2.0.0", cancel, second);
  ASSERT_FALSE(undone);
  EXPECT_EQ(undone.error(), SWAP_FAILED_MESSAGE);
  EXPECT_TRUE(world.leftovers().empty());
  EXPECT_TRUE(fs::exists(world.home / ".local/bin/codex"));

  // The undo fails too: the staging folder stays with the backups and is named.
  FailingRenames from_second(2);
  auto result = world.install("2.0.0", cancel, from_second);
  auto kept = world.leftovers();
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(result, fail(std::string(SWAP_INTERRUPTED_PREFIX) + kept[0]));
  EXPECT_TRUE(backups_remain(kept[0], 0, 1));
  EXPECT_TRUE(fs::is_directory(fs::path(kept[0]) / "previous-0"));
}

TEST(InstallCli, NodeAndNpmChecks) {
  InstallWorld world;
  std::atomic<bool> cancel{false};
  // Node.js 15 is too old even for Codex.
  test::write_program(world.npm_dir / "node", "#!/bin/sh\necho v15.0.0\n");
  EXPECT_EQ(world.install("1.2.3", cancel), fail("请先安装或修复 Node.js LTS 与 npm，然后重新检测。"));
  test::write_program(world.npm_dir / "node", "#!/bin/sh\necho v16.0.0\n");
  test::write_program(world.npm_dir / "npm", "#!/bin/sh\necho unknown\n");
  EXPECT_EQ(world.install("1.2.3", cancel), fail("未检测到 npm"));
}

}  // namespace
}  // namespace rz::cli
