// The advisory lock and folder removal of PosixSecureFs.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "platform/linux/secure_fs.h"

namespace rz::platform {
namespace {

namespace fs = std::filesystem;

std::unexpected<FsError> failure(FsErrorKind kind, std::string detail) {
  return std::unexpected(FsError{kind, std::move(detail)});
}

std::unexpected<FsError> sys_failure(std::string_view what, const fs::path& path, int err) {
  return failure(FsErrorKind::Io, std::string(what) + " " + path.string() + ": " + std::strerror(err));
}

// flock(2) belongs to the open file: closing the descriptor, or the process ending, lets go.
class FlockHandle final : public FileLock {
 public:
  explicit FlockHandle(int fd) : fd_(fd) {}
  ~FlockHandle() override { ::close(fd_); }
  FlockHandle(const FlockHandle&) = delete;
  FlockHandle& operator=(const FlockHandle&) = delete;

 private:
  int fd_;
};

}  // namespace

FsResult<void> PosixSecureFs::remove_empty_folder(const fs::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return {};
    return sys_failure("lstat", path, errno);
  }
  if (!S_ISDIR(st.st_mode)) return failure(FsErrorKind::NotRegular, path.string() + " is not a folder");
  if (::rmdir(path.c_str()) != 0 && errno != ENOENT) return sys_failure("rmdir", path, errno);
  return {};
}

FsResult<std::unique_ptr<FileLock>> PosixSecureFs::lock_file(const fs::path& path, std::chrono::milliseconds wait) {
  if (!path.has_filename() || !path.has_parent_path()) {
    return failure(FsErrorKind::Io, "no lock file in " + path.string());
  }
  if (auto made = create_directories(path.parent_path(), FileMode::OwnerOnly); !made) {
    return std::unexpected(made.error());
  }
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0600);
  if (fd < 0) {
    int err = errno;
    if (err == ELOOP) return failure(FsErrorKind::NotRegular, path.string() + " is a symbolic link");
    return sys_failure("open", path, err);
  }
  auto handle = std::make_unique<FlockHandle>(fd);
  struct stat st {};
  if (::fstat(fd, &st) != 0) return sys_failure("fstat", path, errno);
  if (!S_ISREG(st.st_mode)) return failure(FsErrorKind::NotRegular, path.string() + " is not a regular file");

  const auto until = std::chrono::steady_clock::now() + wait;
  while (true) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return std::unique_ptr<FileLock>(std::move(handle));
    int err = errno;
    if (err == EINTR) continue;
    if (err != EWOULDBLOCK) return sys_failure("flock", path, err);
    if (std::chrono::steady_clock::now() >= until) return failure(FsErrorKind::Busy, path.string() + " is held");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace rz::platform
