// Applying and restoring with the real POSIX file system in a temporary home: the Linux folders
// of the tools and the backups, and what survives a process killed in the middle of a write.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>

#include "app/app_handle.h"
#include "config/service.h"
#include "config/storage/backup.h"
#include "config/storage/paths.h"
#include "platform/linux/known_folders.h"
#include "platform/linux/secret_service.h"
#include "platform/linux/secure_fs.h"
#include "support/fakes.h"
#include "support/keyring.h"
#include "support/temp_dir.h"

namespace rz::config {
namespace {

using catalog::AppId;

namespace fs = std::filesystem;
using Opt = std::optional<std::string>;

// The program's view of a temporary home: HOME and XDG_DATA_HOME point into it.
struct Home {
  explicit Home(const rz::test::TempDir& dir) : folders(env) {
    env.vars["HOME"] = dir.path().string();
    env.vars["XDG_DATA_HOME"] = (dir.path() / "data").string();
  }
  platform::Ports ports(platform::CredentialStore& store) {
    return platform::Ports{folders, env, store, disk, clock, clipboard, opener, desktop_apps.ports()};
  }
  rz::test::FakeEnvironment env;
  platform::LinuxKnownFolders folders;
  platform::PosixSecureFs disk;
  rz::test::MemoryCredentialStore memory;
  rz::test::FakeClock clock;
  rz::test::FakeClipboard clipboard;
  rz::test::RecordingOpener opener;
  rz::test::NoDesktopApps desktop_apps;
};

// An application handle over the home's ports, built where it is used (after a fork, too).
struct Handle {
  Handle(Home& home, platform::CredentialStore& store) : handle(ui, home.ports(store), runtime, states) {}
  rz::test::RecordingUi ui;
  app::Runtime runtime;
  app::States states;
  app::AppHandle handle;
};

Opt read(const fs::path& path) {
  if (!fs::exists(fs::symlink_status(path))) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void write(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

unsigned mode_of(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

TEST(ConfigStorage, LinuxFoldersOfToolsAndBackups) {
  rz::test::TempDir dir;
  Home home(dir);
  auto claude = config_paths(Tool::Claude, home.env, home.folders).value();
  EXPECT_EQ(claude.files[0], dir.path() / ".claude" / "settings.json");
  EXPECT_EQ(claude.backup.parent_path(), dir.path() / "data" / "Razozuz" / "config-backups");

  home.env.vars["CODEX_HOME"] = (dir.path() / "codex-here").string();
  home.env.vars["WORKBUDDY_CONFIG_DIR"] = "";
  EXPECT_EQ(config_paths(Tool::Codex, home.env, home.folders)->files[1], dir.path() / "codex-here" / "auth.json");
  EXPECT_EQ(config_paths(Tool::WorkBuddy, home.env, home.folders)->files[0], dir.path() / ".workbuddy" / "models.json");

  // Applied and restored through those folders; the files written are the user's alone.
  Handle app(home, home.memory);
  ASSERT_TRUE(apply_configuration(app.handle, AppId("codex"), Site::Ent, "sk-1", std::nullopt, false, std::nullopt));
  auto codex = config_paths(Tool::Codex, home.env, home.folders).value();
  for (const auto& path : {codex.files[0], codex.files[1], codex.backup}) EXPECT_EQ(mode_of(path), 0600u) << path;
  EXPECT_EQ(mode_of(codex.backup.parent_path()), 0700u);
  EXPECT_EQ(config_status(app.handle, AppId("codex-app"), std::nullopt)->site, Site::Ent);
  ASSERT_TRUE(restore_configuration(app.handle, AppId("codex")));
  EXPECT_FALSE(read(codex.files[0]));
  EXPECT_FALSE(read(codex.backup));
}

TEST(ConfigStorage, AFifoInAConfigPathIsRefusedWithoutWaiting) {
  rz::test::TempDir dir;
  Home home(dir);
  auto claude = config_paths(Tool::Claude, home.env, home.folders).value();
  fs::create_directories(claude.files[0].parent_path());
  ASSERT_EQ(::mkfifo(claude.files[0].c_str(), 0600), 0);
  Handle app(home, home.memory);
  const std::string refused = "配置路径是链接或特殊文件，无法安全替换。";
  EXPECT_EQ(config_status(app.handle, AppId("claude"), std::nullopt).error(), refused);
  EXPECT_EQ(
      apply_configuration(app.handle, AppId("claude"), Site::Razozuz, "sk-1", std::nullopt, true, std::nullopt).error(),
      refused);
  EXPECT_TRUE(fs::is_fifo(claude.files[0]));
}

// Kills a process that applies and restores without pause at random moments. Every file holds
// its old or its new content in full afterwards, and a restore brings back the original.
TEST(ConfigStorage, AKilledWriteLeavesWholeFilesAndARestorableState) {
  struct Tool_ {
    const char* id;
    Tool tool;
    std::vector<Opt> originals;
  };
  const Tool_ tools[] = {
      {"claude", Tool::Claude, {Opt("// mine\n{\"env\": {\"FOO\": \"1\"}, \"model\": \"opus\"}\n")}},
      {"codex", Tool::Codex, {Opt("model = \"mine\"\n# note\n"), std::nullopt}},
      {"workbuddy", Tool::WorkBuddy, {Opt("{\"models\": [{\"id\": \"other\"}]}")}},
  };
  std::mt19937 random(std::random_device{}());
  for (const auto& t : tools) {
    SCOPED_TRACE(t.id);
    rz::test::TempDir dir;
    Home home(dir);
    const auto paths = config_paths(t.tool, home.env, home.folders).value();
    for (std::size_t i = 0; i < paths.files.size(); ++i)
      if (t.originals[i]) write(paths.files[i], *t.originals[i]);
    // The key exists before the fork, so parent and child hold the same one.
    ASSERT_TRUE(backup_key(home.memory, true));

    // What one apply writes, learnt from a first run in this process.
    // How long one cycle takes here sets the range of the kill's moment, so that the kills
    // land inside the cycles on a slow disk as on a fast one.
    std::vector<Opt> applied;
    useconds_t cycle_us = 0;
    {
      Handle app(home, home.memory);
      const auto start = std::chrono::steady_clock::now();
      ASSERT_TRUE(
          apply_configuration(app.handle, AppId(t.id), Site::Razozuz, "sk-crash", std::nullopt, true, std::nullopt));
      for (const auto& file : paths.files) applied.push_back(read(file));
      ASSERT_TRUE(restore_configuration(app.handle, AppId(t.id)));
      cycle_us = static_cast<useconds_t>(
          std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count());
    }
    const useconds_t longest_wait = std::max<useconds_t>(15000, 3 * cycle_us);

    int killed_mid_way = 0;
    for (int run = 0; run < 40; ++run) {
      int ready[2];
      ASSERT_EQ(::pipe(ready), 0);
      pid_t child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        ::close(ready[0]);
        Handle app(home, home.memory);
        // Ready: the random wait below starts from here, not from the fork.
        if (::write(ready[1], "r", 1) != 1) ::_exit(5);
        for (int cycle = 0; cycle < 100000; ++cycle) {
          if (!apply_configuration(app.handle, AppId(t.id), Site::Razozuz, "sk-crash", std::nullopt, true,
                                   std::nullopt))
            ::_exit(3);
          if (!restore_configuration(app.handle, AppId(t.id))) ::_exit(4);
        }
        ::_exit(0);
      }
      ::close(ready[1]);
      char byte = 0;
      const bool started = ::read(ready[0], &byte, 1) == 1;
      ::close(ready[0]);
      ::usleep(std::uniform_int_distribution<useconds_t>(0, longest_wait)(random));
      ::kill(child, SIGKILL);
      int status = 0;
      ::waitpid(child, &status, 0);
      ASSERT_TRUE(started);
      ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended on its own with " << WEXITSTATUS(status);

      bool all_old = true;
      for (std::size_t i = 0; i < paths.files.size(); ++i) {
        const Opt now = read(paths.files[i]);
        EXPECT_TRUE(now == t.originals[i] || now == applied[i])
            << paths.files[i] << " holds " << now.value_or("(none)");
        all_old = all_old && now == t.originals[i];
      }
      if (!all_old || read(paths.backup)) ++killed_mid_way;
      Handle app(home, home.memory);
      auto restored = restore_configuration(app.handle, AppId(t.id));
      if (!restored) {
        EXPECT_EQ(restored.error(), NO_BACKUP_MESSAGE);
      }
      for (std::size_t i = 0; i < paths.files.size(); ++i) EXPECT_EQ(read(paths.files[i]), t.originals[i]);
      EXPECT_FALSE(read(paths.backup));
      if (::testing::Test::HasFailure()) return;
    }
    // Most kills land while a backup or a new file is in place.
    EXPECT_GT(killed_mid_way, 0);
  }
}

TEST(ConfigStorageKeyring, TheBackupKeyLivesInTheSecretService) {
  if (!test::flag_set("RAZOZUZ_TEST_KEYRING")) GTEST_SKIP() << "needs scripts/with-keyring (RAZOZUZ_TEST_KEYRING=1)";
  rz::test::TempDir dir;
  Home home(dir);
  platform::SecretServiceStore store("cc.razozuz.desktop.test-" + std::to_string(::getpid()) + "-" +
                                     std::to_string(std::random_device{}()));
  Handle app(home, store);
  const auto claude = config_paths(Tool::Claude, home.env, home.folders).value();
  const std::string original = "{\"env\": {\"ANTHROPIC_AUTH_TOKEN\": \"sk-old\"}}";
  write(claude.files[0], original);

  ASSERT_TRUE(apply_configuration(app.handle, AppId("claude"), Site::Ent, "sk-new", std::nullopt, true, std::nullopt));
  auto key = store.read(BACKUP_KEY_ENTRY).value();
  ASSERT_TRUE(key);
  EXPECT_EQ(key->size(), 32u);
  ASSERT_TRUE(restore_configuration(app.handle, AppId("claude")));
  EXPECT_EQ(read(claude.files[0]), Opt(original));
  EXPECT_EQ(store.read(BACKUP_KEY_ENTRY).value(), key);

  // With the key deleted while a backup exists, nothing is written.
  ASSERT_TRUE(apply_configuration(app.handle, AppId("claude"), Site::Ent, "sk-new", std::nullopt, true, std::nullopt));
  const Opt written = read(claude.files[0]);
  ASSERT_TRUE(store.remove(BACKUP_KEY_ENTRY).value());
  EXPECT_EQ(
      apply_configuration(app.handle, AppId("claude"), Site::Razozuz, "sk-3", std::nullopt, true, std::nullopt).error(),
      BACKUP_KEY_MESSAGE);
  EXPECT_EQ(restore_configuration(app.handle, AppId("claude")).error(), BACKUP_KEY_MESSAGE);
  EXPECT_EQ(read(claude.files[0]), written);
  EXPECT_FALSE(store.read(BACKUP_KEY_ENTRY).value());
}

}  // namespace
}  // namespace rz::config
