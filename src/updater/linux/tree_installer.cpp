#include "updater/linux/tree_installer.h"

#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <vector>

#include "core/crypto.h"

extern char** environ;

namespace rz::updater {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view STAGING_PREFIX = ".razozuz-update-";

Result<void> errno_failure(const std::string& what) { return fail(what + ": " + std::strerror(errno)); }

bool is_regular(const fs::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool is_inside(const fs::path& root, const fs::path& path) {
  auto rel = path.lexically_relative(root);
  return !rel.empty() && *rel.begin() != "..";
}

// Removes a folder and everything in it, never following a link; failures are left behind.
void remove_tree(const fs::path& path) {
  std::error_code ignored;
  fs::remove_all(path, ignored);
}

}  // namespace

Result<void> check_tree_contained(const fs::path& root) {
  std::error_code error;
  fs::path real_root = fs::canonical(root, error);
  if (error) return fail("cannot resolve " + root.string());
  for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::none, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    struct stat st {};
    if (::lstat(it->path().c_str(), &st) != 0) return errno_failure(it->path().string());
    if (S_ISDIR(st.st_mode) || S_ISREG(st.st_mode)) continue;
    if (!S_ISLNK(st.st_mode)) return fail("special file " + it->path().string());
    std::error_code link_error;
    fs::path target = fs::read_symlink(it->path(), link_error);
    if (link_error || target.is_absolute()) return fail("link leaving the tree " + it->path().string());
    fs::path resolved = (real_root / it->path().parent_path().lexically_relative(root) / target).lexically_normal();
    if (!is_inside(real_root, resolved)) return fail("link leaving the tree " + it->path().string());
  }
  if (error) return fail("cannot list " + root.string() + ": " + error.message());
  return {};
}

TreeInstaller::TreeInstaller(fs::path tree, fs::path program, Unpacker unpack)
    : tree_(std::move(tree)), program_(std::move(program)), unpack_(std::move(unpack)) {}

std::optional<TreeInstaller> TreeInstaller::for_running_program(Unpacker unpack) {
  std::error_code error;
  fs::path exe = fs::read_symlink("/proc/self/exe", error);
  if (error) return std::nullopt;
  // PREFIX/lib/razozuz/bin/<program>
  fs::path tree = exe.parent_path().parent_path();
  if (exe.parent_path().filename() != "bin" || tree.filename() != TREE_FOLDER || !is_regular(tree / TREE_MARKER)) {
    return std::nullopt;
  }
  return TreeInstaller(tree, exe, std::move(unpack));
}

std::unique_ptr<Installer> running_program_installer(Unpacker unpack) {
  auto installer = TreeInstaller::for_running_program(std::move(unpack));
  if (!installer) return nullptr;
  return std::make_unique<TreeInstaller>(std::move(*installer));
}

Result<void> TreeInstaller::install(const fs::path& package, const std::string& version) {
  (void)version;
  if (!unpack_) return fail("this build has no release-archive unpacker");
  fs::path parent = tree_.parent_path();
  if (::access(parent.c_str(), W_OK | X_OK) != 0 || ::access(tree_.c_str(), W_OK | X_OK) != 0) {
    return errno_failure("cannot write " + parent.string());
  }

  // 1. Unpack beside the tree.
  fs::path staging = parent / (std::string(STAGING_PREFIX) + to_hex(random_bytes(6)));
  std::atomic<bool> never{false};
  if (auto unpacked = unpack_(package, staging, never); !unpacked) {
    remove_tree(staging);
    return fail("unpack: " + unpacked.error());
  }

  // 2. One folder "razozuz" holding the marker and the program, everything inside it.
  fs::path fresh = staging / TREE_FOLDER;
  std::error_code error;
  std::size_t entries = 0;
  for (auto it = fs::directory_iterator(staging, error); !error && it != fs::directory_iterator();
       it.increment(error)) {
    ++entries;
  }
  struct stat st {};
  fs::path fresh_program = fresh / program_.lexically_relative(tree_);
  bool usable = !error && entries == 1 && ::lstat(fresh.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
                is_regular(fresh / TREE_MARKER) && is_regular(fresh_program) &&
                ::access(fresh_program.c_str(), X_OK) == 0;
  if (!usable) {
    remove_tree(staging);
    return fail("the archive holds no program tree");
  }
  if (auto contained = check_tree_contained(fresh); !contained) {
    remove_tree(staging);
    return contained;
  }
  // The new tree gets the old one's permissions on its top folder.
  struct stat old {};
  if (::stat(tree_.c_str(), &old) == 0) ::chmod(fresh.c_str(), old.st_mode & 07777);

  // 3. Swap in one step where the file system can.
  if (::renameat2(AT_FDCWD, fresh.c_str(), AT_FDCWD, tree_.c_str(), RENAME_EXCHANGE) != 0) {
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) {
      auto failure = errno_failure("swap " + tree_.string());
      remove_tree(staging);
      return failure;
    }
    fs::path old_place = staging / "previous";
    if (::rename(tree_.c_str(), old_place.c_str()) != 0) {
      auto failure = errno_failure("move aside " + tree_.string());
      remove_tree(staging);
      return failure;
    }
    if (::rename(fresh.c_str(), tree_.c_str()) != 0) {
      auto failure = errno_failure("move in " + tree_.string());
      ::rename(old_place.c_str(), tree_.c_str());
      remove_tree(staging);
      return failure;
    }
  }
  // 4. The old tree (now in the staging folder) goes. The running program keeps its open
  // files; it is restarted from the new tree.
  remove_tree(staging);
  return {};
}

void TreeInstaller::remove_leftovers() {
  std::error_code error;
  std::vector<fs::path> leftovers;
  for (auto it = fs::directory_iterator(tree_.parent_path(), error); !error && it != fs::directory_iterator();
       it.increment(error)) {
    if (it->path().filename().string().starts_with(STAGING_PREFIX)) leftovers.push_back(it->path());
  }
  for (const auto& path : leftovers) remove_tree(path);
}

Result<void> TreeInstaller::restart_after_exit() {
  // A small waiter, detached in a session of its own: once this process has ended (so that its
  // single-instance lock is free), it starts the program at the same path, now the new one. The
  // paths reach the shell as arguments, never as part of its text.
  static constexpr const char* WAITER = "while kill -0 \"$1\" 2>/dev/null; do sleep 0.2; done; exec \"$2\"";
  std::string pid = std::to_string(::getpid());
  std::string program = program_.string();
  std::vector<char*> argv = {const_cast<char*>("/bin/sh"),
                             const_cast<char*>("-c"),
                             const_cast<char*>(WAITER),
                             const_cast<char*>("razozuz-restart"),
                             pid.data(),
                             program.data(),
                             nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
  pid_t child = 0;
  int rc = ::posix_spawn(&child, "/bin/sh", &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) return fail(std::string("restart: ") + std::strerror(rc));
  return {};
}

}  // namespace rz::updater
