// A temporary home with fake folders and the real file system, seen through a file system that
// logs every change and lets a test act as another program at chosen moments.
#pragma once

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/ports.h"
#include "support/fakes.h"
#include "support/temp_dir.h"
#include "workspace/paths.h"

namespace rz::workspace::testing {

// Passes every call to the real file system. `changes` names what happened to the files the
// workspace owns ("create X", "replace X", "delete X"); temporary files are left out.
// `before_read` runs before each read of a file, with how many times that file has been read.
class WatchedFs final : public platform::SecureFs {
 public:
  explicit WatchedFs(platform::SecureFs& inner) : inner_(inner) {}

  std::vector<std::string> changes;
  std::function<void(const std::filesystem::path&, int)> before_read;
  // Runs just before a workspace file is replaced, deleted or created.
  std::function<void(const std::filesystem::path&)> before_commit;
  // Makes the n-th commit (replace, remove or move onto a workspace file) fail.
  int fail_commit = 0;
  // Makes the n-th write of a new (temporary) file fail.
  int fail_new_file = 0;

  platform::FsResult<std::optional<platform::FileInfo>> stat(const std::filesystem::path& path) override {
    return inner_.stat(path);
  }
  platform::FsResult<std::optional<std::string>> read_file(const std::filesystem::path& path) override {
    int nth = ++reads_[path];
    if (before_read) before_read(path, nth);
    return inner_.read_file(path);
  }
  platform::FsResult<void> create_directories(const std::filesystem::path& path, platform::FileMode mode) override {
    return inner_.create_directories(path, mode);
  }
  platform::FsResult<void> replace_file(const std::filesystem::path& path, std::string_view bytes,
                                        platform::FileMode mode) override {
    if (!is_temporary(path) && commit_fails()) return injected();
    if (!is_temporary(path) && before_commit) before_commit(path);
    auto done = inner_.replace_file(path, bytes, mode);
    if (done && !is_temporary(path)) changes.push_back("replace " + path.filename().string());
    return done;
  }
  platform::FsResult<void> remove_file(const std::filesystem::path& path) override {
    if (!is_temporary(path) && commit_fails()) return injected();
    if (!is_temporary(path) && before_commit) before_commit(path);
    auto done = inner_.remove_file(path);
    if (done && !is_temporary(path)) changes.push_back("delete " + path.filename().string());
    return done;
  }
  platform::FsResult<void> write_new_file(const std::filesystem::path& path, std::string_view bytes,
                                          platform::FileMode mode) override {
    if (fail_new_file > 0 && --fail_new_file == 0) return injected();
    return inner_.write_new_file(path, bytes, mode);
  }
  platform::FsResult<void> write_new_file_like(const std::filesystem::path& path, std::string_view bytes,
                                               const std::filesystem::path& model) override {
    if (fail_new_file > 0 && --fail_new_file == 0) return injected();
    return inner_.write_new_file_like(path, bytes, model);
  }
  platform::FsResult<void> move_replace(const std::filesystem::path& from, const std::filesystem::path& to) override {
    if (commit_fails()) return injected();
    if (before_commit) before_commit(to);
    auto done = inner_.move_replace(from, to);
    if (done) changes.push_back("replace " + to.filename().string());
    return done;
  }
  platform::FsResult<void> move_no_replace(const std::filesystem::path& from,
                                           const std::filesystem::path& to) override {
    if (commit_fails()) return injected();
    if (before_commit) before_commit(to);
    auto done = inner_.move_no_replace(from, to);
    if (done) changes.push_back("create " + to.filename().string());
    return done;
  }
  platform::FsResult<void> remove_empty_folder(const std::filesystem::path& path) override {
    return inner_.remove_empty_folder(path);
  }
  platform::FsResult<std::unique_ptr<platform::FileLock>> lock_file(const std::filesystem::path& path,
                                                                    std::chrono::milliseconds wait) override {
    return inner_.lock_file(path, wait);
  }

 private:
  static bool is_temporary(const std::filesystem::path& path) { return path.filename().string().starts_with(".tmp"); }
  bool commit_fails() { return fail_commit > 0 && --fail_commit == 0; }
  static std::unexpected<platform::FsError> injected() {
    return std::unexpected(platform::FsError{platform::FsErrorKind::Io, "injected"});
  }

  platform::SecureFs& inner_;
  std::map<std::filesystem::path, int> reads_;
};

// HOME in a temporary folder: documents in HOME/Documents, local data in HOME/.local/share.
struct Home {
  test::TempDir dir;
  test::FakePorts fakes;
  WatchedFs fs{*fakes.fs};
  WorkspacePaths paths;

  Home() {
    fakes.folders.profile_dir = dir.path();
    fakes.folders.documents_dir = dir.path() / "Documents";
    fakes.folders.local_app_data_dir = dir.path() / ".local" / "share";
    paths = *workspace_paths(fakes.folders);
  }

  platform::Ports ports() {
    auto p = fakes.ports();
    return platform::Ports{p.folders, p.env, p.credentials, fs, p.clock, p.clipboard, p.opener, p.desktop};
  }

  std::filesystem::path file(const std::string& name) const { return paths.folder / name; }
  bool exists(const std::filesystem::path& path) const {
    std::error_code ec;
    return std::filesystem::symlink_status(path, ec).type() != std::filesystem::file_type::not_found;
  }
  std::string read(const std::filesystem::path& path) const {
    return dir.read(std::filesystem::relative(path, dir.path()).string());
  }
  std::filesystem::path write(const std::filesystem::path& path, const std::string& bytes) const {
    return dir.write(std::filesystem::relative(path, dir.path()).string(), bytes);
  }
  std::string settings() const { return read(paths.settings_file); }
  void write_settings(const std::string& text) const { write(paths.settings_file, text); }
  // The temporary files left in a folder.
  std::vector<std::string> temporaries(const std::filesystem::path& folder) const {
    std::vector<std::string> names;
    for (const auto& name : listing(folder)) {
      if (std::filesystem::path(name).filename().string().starts_with(".tmp")) names.push_back(name);
    }
    return names;
  }
  // Every entry below the folder, by relative path.
  std::vector<std::string> listing(const std::filesystem::path& folder) const {
    std::vector<std::string> names;
    if (!exists(folder)) return names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
      names.push_back(std::filesystem::relative(entry.path(), folder).string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
};

}  // namespace rz::workspace::testing
