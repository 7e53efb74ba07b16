// A temporary home for the configuration storage tests: fake folders and credential store, the
// system's own file port (POSIX or Windows) behind a wrapper that can fail a chosen write or run
// a hook before it, so the same cases run on both systems.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/app_handle.h"
#include "config/storage/paths.h"
#include "platform/path_text.h"
#include "platform/system_ports.h"
#include "support/fakes.h"
#include "support/file_state.h"
#include "support/temp_dir.h"

namespace rz::config::test {

namespace fs = std::filesystem;
using catalog::AppId;

// The system's SecureFs whose writes are counted from 0: each replace, remove, and the commit of a
// written temporary file (the rename onto the target, logged as "replace TARGET").
class FaultyFs final : public platform::SecureFs {
 public:
  // The write of this number fails without touching the disk.
  std::optional<int> fail_write;
  // So do the writes of these numbers.
  std::set<int> fail_writes;
  // Runs before every write with its number and path (a stand-in for another program).
  std::function<void(int, const fs::path&)> before_write;
  // Every read fails with an I/O error.
  bool fail_reads = false;
  int writes = 0;
  std::vector<std::string> log;  // "replace PATH" / "remove PATH"

  platform::FsResult<std::optional<platform::FileInfo>> stat(const fs::path& path) override { return real.stat(path); }
  platform::FsResult<std::optional<std::string>> read_file(const fs::path& path) override {
    if (fail_reads) return std::unexpected(platform::FsError{platform::FsErrorKind::Io, "injected"});
    return real.read_file(path);
  }
  platform::FsResult<void> create_directories(const fs::path& path, platform::FileMode mode) override {
    return real.create_directories(path, mode);
  }
  platform::FsResult<void> replace_file(const fs::path& path, std::string_view bytes,
                                        platform::FileMode mode) override {
    if (!begin("replace", path)) return injected();
    return written(real.replace_file(path, bytes, mode), path);
  }
  platform::FsResult<void> remove_file(const fs::path& path) override {
    // Dropping an abandoned temporary file is no write of the plan.
    if (platform::utf8_from_path(path.filename()).starts_with(".tmp")) return real.remove_file(path);
    if (!begin("remove", path)) return injected();
    return real.remove_file(path);
  }
  platform::FsResult<void> move_no_replace(const fs::path& from, const fs::path& to) override {
    if (!begin("replace", to)) return injected();
    return written(real.move_no_replace(from, to), to);
  }
  platform::FsResult<void> move_replace(const fs::path& from, const fs::path& to) override {
    if (!begin("replace", to)) return injected();
    return written(real.move_replace(from, to), to);
  }
  platform::FsResult<void> write_new_file(const fs::path& path, std::string_view bytes,
                                          platform::FileMode mode) override {
    auto done = written(real.write_new_file(path, bytes, mode), path);
    if (done && after_temporary_write) after_temporary_write(path);
    return done;
  }
  platform::FsResult<void> remove_empty_folder(const fs::path& path) override { return real.remove_empty_folder(path); }
  platform::FsResult<bool> held_open(const fs::path& path) override { return real.held_open(path); }
  platform::FsResult<std::unique_ptr<platform::FileLock>> lock_file(const fs::path& path,
                                                                    std::chrono::milliseconds wait) override {
    return real.lock_file(path, wait);
  }
  // Runs once a new file (the temporary file of a replace) is on the disk.
  std::function<void(const fs::path&)> after_temporary_write;
  platform::FsResult<void> write_new_file_like(const fs::path& path, std::string_view bytes,
                                               const fs::path& model) override {
    auto done = written(real.write_new_file_like(path, bytes, model), path);
    if (done && after_temporary_write) after_temporary_write(path);
    return done;
  }
  platform::FsResult<std::optional<platform::FileVersion>> file_version(const fs::path& path) override {
    return real.file_version(path);
  }
  platform::FsResult<void> move_replace_if_unchanged(const fs::path& from, const fs::path& to,
                                                     const platform::FileVersion& seen) override {
    if (!begin("replace", to)) return injected();
    return written(real.move_replace_if_unchanged(from, to, seen), to);
  }

  platform::NativeSecureFs real;

 private:
  bool begin(const char* what, const fs::path& path) {
    int number = writes++;
    log.push_back(std::string(what) + " " + platform::utf8_from_path(path));
    if (before_write) before_write(number, path);
    return !(fail_write && *fail_write == number) && fail_writes.count(number) == 0;
  }
  // A file the port wrote, as real Windows would show it (see undo_wine_read_only).
  static platform::FsResult<void> written(platform::FsResult<void> done, const fs::path& path) {
    if (done) rz::test::undo_wine_read_only(path);
    return done;
  }
  static std::unexpected<platform::FsError> injected() {
    return std::unexpected(platform::FsError{platform::FsErrorKind::Io, "injected"});
  }
};

class ConfigHome : public ::testing::Test {
 protected:
  ConfigHome() {
    folders.profile_dir = home.path();
    folders.local_app_data_dir = home.path() / "local";
  }

  platform::Ports ports() {
    return platform::Ports{folders, env, credentials, disk, clock, clipboard, opener, desktop_apps.ports()};
  }
  const app::AppHandle& app() {
    if (!handle) handle.emplace(ui, ports(), runtime, states);
    return *handle;
  }
  ConfigPaths paths(Tool tool) { return config_paths(tool, env, folders).value(); }

  fs::path claude_settings() { return paths(Tool::Claude).files[0]; }
  fs::path backup_of(Tool tool) { return paths(tool).backup; }

  void put(const fs::path& path, const std::string& bytes) {
    home.write(platform::utf8_from_path(fs::relative(path, home.path())), bytes);
  }
  // The file's bytes, or none when it does not exist.
  std::optional<std::string> get(const fs::path& path) {
    if (!fs::exists(fs::symlink_status(path))) return std::nullopt;
    return home.read(platform::utf8_from_path(fs::relative(path, home.path())));
  }
  // The file is owner-only, where the system can tell.
  static void expect_owner_only(const fs::path& path) {
    if (auto owner_only = rz::test::is_owner_only(path)) {
      EXPECT_TRUE(*owner_only) << path;
    }
  }

  rz::test::TempDir home;
  rz::test::FakeFolders folders;
  rz::test::FakeEnvironment env;
  rz::test::MemoryCredentialStore credentials;
  FaultyFs disk;
  rz::test::FakeClock clock;
  rz::test::FakeClipboard clipboard;
  rz::test::RecordingOpener opener;
  rz::test::NoDesktopApps desktop_apps;
  rz::test::RecordingUi ui;
  app::Runtime runtime;
  app::States states;
  std::optional<app::AppHandle> handle;
};

}  // namespace rz::config::test
