#include "platform/linux/secure_fs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>

#include "core/crypto.h"

namespace rz::platform {
namespace {

namespace fs = std::filesystem;

std::unexpected<FsError> error(FsErrorKind kind, std::string detail) {
  return std::unexpected(FsError{kind, std::move(detail)});
}

std::unexpected<FsError> sys_error(std::string_view what, const fs::path& path, int err) {
  return error(FsErrorKind::Io, std::string(what) + " " + path.string() + ": " + std::strerror(err));
}

std::unexpected<FsError> not_regular(const fs::path& path, std::string_view what) {
  return error(FsErrorKind::NotRegular, path.string() + " is " + std::string(what));
}

bool is_missing(int err) { return err == ENOENT || err == ENOTDIR; }

EntryKind kind_of(mode_t mode) {
  if (S_ISREG(mode)) return EntryKind::Regular;
  if (S_ISDIR(mode)) return EntryKind::Directory;
  if (S_ISLNK(mode)) return EntryKind::Link;
  return EntryKind::Special;
}

std::string_view describe(EntryKind kind) {
  switch (kind) {
    case EntryKind::Regular: return "a regular file";
    case EntryKind::Directory: return "a folder";
    case EntryKind::Link: return "a symbolic link";
    case EntryKind::Special: return "a special file";
  }
  return "unknown";
}

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  // Closes now and reports the error close gives, if any.
  int close() {
    int rc = ::close(fd_);
    fd_ = -1;
    return rc == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

int write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

mode_t folder_mode(FileMode mode) { return mode == FileMode::OwnerOnly ? 0700 : 0777; }

FileVersion version_of(const struct stat& st) {
  return FileVersion{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                     static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec,
                     static_cast<std::uint64_t>(st.st_size)};
}

// Making a new name in the folder durable is best effort.
void sync_folder(const fs::path& file) {
  const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
  int dir_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd >= 0) {
    ::fsync(dir_fd);
    ::close(dir_fd);
  }
}

// Gives the open file the owner, group and permission bits of `like`. The owner and group are
// what the process may give (root any, others their own groups); the bits always pass.
int take_access(int fd, const struct stat& like) {
  if (::fchown(fd, like.st_uid, like.st_gid) != 0) (void)::fchown(fd, static_cast<uid_t>(-1), like.st_gid);
  return ::fchmod(fd, like.st_mode & 0777) == 0 ? 0 : errno;
}

// Creates the file exclusively (O_EXCL also refuses a link standing at the path, dangling or
// not), gives it its access (the mode's, or that of `like`) before any byte is written, then
// writes and flushes it; a failure after the file was made removes it again.
FsResult<void> write_exclusive(const fs::path& path, std::string_view bytes, FileMode mode, const struct stat* like) {
  if (!path.has_filename()) return error(FsErrorKind::Io, "no file name in " + path.string());
  const mode_t create_mode = like || mode == FileMode::OwnerOnly ? 0600 : 0666;
  int raw_fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, create_mode);
  if (raw_fd < 0) {
    int err = errno;
    if (err == EEXIST) return error(FsErrorKind::Exists, path.string() + " already exists");
    return sys_error("create", path, err);
  }
  Fd fd(raw_fd);
  auto abandon = [&path](std::unexpected<FsError> failure) {
    ::unlink(path.c_str());
    return failure;
  };
  // Exactly 0600 for an owner-only file, whatever the umask took away.
  if (!like && mode == FileMode::OwnerOnly && ::fchmod(fd.get(), 0600) != 0)
    return abandon(sys_error("chmod", path, errno));
  if (like) {
    if (int err = take_access(fd.get(), *like)) return abandon(sys_error("chmod", path, err));
  }
  if (int err = write_all(fd.get(), bytes)) return abandon(sys_error("write", path, err));
  if (::fsync(fd.get()) != 0) return abandon(sys_error("fsync", path, errno));
  if (int err = fd.close()) return abandon(sys_error("close", path, err));
  return {};
}

}  // namespace

FsResult<std::optional<FileInfo>> PosixSecureFs::stat(const fs::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) {
    if (is_missing(errno)) return std::optional<FileInfo>();
    return sys_error("lstat", path, errno);
  }
  return FileInfo{kind_of(st.st_mode), static_cast<std::uint32_t>(st.st_mode & 07777),
                  static_cast<std::uint64_t>(st.st_size)};
}

FsResult<std::optional<std::string>> PosixSecureFs::read_file(const fs::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) {
    if (is_missing(errno)) return std::optional<std::string>();
    return sys_error("lstat", path, errno);
  }
  if (!S_ISREG(st.st_mode)) return not_regular(path, describe(kind_of(st.st_mode)));
  // O_NONBLOCK: should a FIFO have taken the file's place since the lstat, opening it must not
  // wait for a writer; the fstat below then refuses it.
  Fd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (fd.get() < 0) {
    int err = errno;
    if (is_missing(err)) return std::optional<std::string>();
    if (err == ELOOP) return not_regular(path, "a symbolic link");
    if (err == ENXIO) return not_regular(path, "a special file");
    return sys_error("open", path, err);
  }
  if (::fstat(fd.get(), &st) != 0) return sys_error("fstat", path, errno);
  if (!S_ISREG(st.st_mode)) return not_regular(path, describe(kind_of(st.st_mode)));
  std::string content;
  if (st.st_size > 0) content.reserve(static_cast<std::size_t>(st.st_size));
  char buffer[65536];
  while (true) {
    ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return sys_error("read", path, errno);
    }
    if (n == 0) break;
    content.append(buffer, static_cast<std::size_t>(n));
  }
  return std::optional<std::string>(std::move(content));
}

FsResult<void> PosixSecureFs::create_directories(const fs::path& path, FileMode mode) {
  if (path.empty()) return error(FsErrorKind::Io, "empty folder path");
  fs::path prefix;
  for (const auto& part : path.lexically_normal()) {
    if (part.empty()) continue;  // the trailing separator of "a/b/"
    prefix /= part;
    if (part == "/" || part == "." || part == "..") continue;
    if (::mkdir(prefix.c_str(), folder_mode(mode)) == 0) {
      // Exactly 0700, whatever the umask took away.
      if (mode == FileMode::OwnerOnly && ::chmod(prefix.c_str(), 0700) != 0) return sys_error("chmod", prefix, errno);
      continue;
    }
    int err = errno;
    if (err != EEXIST) return sys_error("mkdir", prefix, err);
    // An existing ancestor may be reached through a link (a home folder often is).
    struct stat st {};
    if (::stat(prefix.c_str(), &st) != 0) return sys_error("stat", prefix, errno);
    if (!S_ISDIR(st.st_mode)) return not_regular(prefix, "not a folder");
  }
  return {};
}

FsResult<void> PosixSecureFs::replace_file(const fs::path& path, std::string_view bytes, FileMode mode) {
  if (!path.has_filename()) return error(FsErrorKind::Io, "no file name in " + path.string());
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) return not_regular(path, describe(kind_of(st.st_mode)));
  } else if (errno != ENOENT) {
    return sys_error("lstat", path, errno);
  }

  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    if (auto made = create_directories(folder, mode); !made) return made;
  }

  fs::path temp;
  for (int attempt = 0;; ++attempt) {
    std::string suffix;
    try {
      suffix = to_hex(random_bytes(8));
    } catch (const std::exception& ex) {
      return error(FsErrorKind::Io, ex.what());
    }
    // Beside the target, named after it (shortened so the name stays within NAME_MAX).
    temp = folder / ("." + path.filename().string().substr(0, 200) + "." + suffix + ".tmp");
    auto written = write_exclusive(temp, bytes, mode, nullptr);
    if (written) break;
    if (written.error().kind != FsErrorKind::Exists) return written;
    if (attempt >= 15) return error(FsErrorKind::Io, "no free temporary name in " + folder.string());
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    auto failure = sys_error("rename onto", path, errno);
    ::unlink(temp.c_str());
    return failure;
  }

  sync_folder(path);  // committed
  return {};
}

FsResult<void> PosixSecureFs::remove_file(const fs::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) {
    if (is_missing(errno)) return {};
    return sys_error("lstat", path, errno);
  }
  if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) return not_regular(path, describe(kind_of(st.st_mode)));
  if (::unlink(path.c_str()) != 0) {
    if (errno == ENOENT) return {};
    if (errno == EISDIR) return not_regular(path, "a folder");
    return sys_error("unlink", path, errno);
  }
  return {};
}

FsResult<void> PosixSecureFs::move_no_replace(const fs::path& from, const fs::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
  int err = errno;
  if (err == EEXIST) return error(FsErrorKind::Exists, to.string() + " already exists");
  if (err != EINVAL && err != ENOSYS) return sys_error("move " + from.string() + " to", to, err);
  // A file system without RENAME_NOREPLACE: check, then move (the window between is small).
  struct stat st {};
  if (::lstat(to.c_str(), &st) == 0) return error(FsErrorKind::Exists, to.string() + " already exists");
  if (errno != ENOENT) return sys_error("lstat", to, errno);
  if (::rename(from.c_str(), to.c_str()) != 0) return sys_error("move " + from.string() + " to", to, errno);
  return {};
}

FsResult<void> PosixSecureFs::move_replace(const fs::path& from, const fs::path& to) {
  struct stat st {};
  if (::lstat(from.c_str(), &st) != 0) return sys_error("lstat", from, errno);
  if (!S_ISREG(st.st_mode)) return not_regular(from, describe(kind_of(st.st_mode)));
  if (::lstat(to.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) return not_regular(to, describe(kind_of(st.st_mode)));
  } else if (errno != ENOENT) {
    return sys_error("lstat", to, errno);
  }
  // rename(2) replaces a link itself, never what it points to, should one take the target's
  // place after the look above.
  if (::rename(from.c_str(), to.c_str()) != 0) {
    int err = errno;
    if (err == EISDIR) return not_regular(to, "a folder");
    return sys_error("move " + from.string() + " onto", to, err);
  }
  sync_folder(to);
  return {};
}

FsResult<void> PosixSecureFs::write_new_file(const fs::path& path, std::string_view bytes, FileMode mode) {
  return write_exclusive(path, bytes, mode, nullptr);
}

FsResult<void> PosixSecureFs::write_new_file_like(const fs::path& path, std::string_view bytes, const fs::path& model) {
  struct stat st {};
  if (::lstat(model.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return write_new_file(path, bytes, FileMode::Default);
  return write_exclusive(path, bytes, FileMode::Default, &st);
}

FsResult<std::optional<FileVersion>> PosixSecureFs::file_version(const fs::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) {
    if (is_missing(errno)) return std::optional<FileVersion>();
    return sys_error("lstat", path, errno);
  }
  if (!S_ISREG(st.st_mode)) return not_regular(path, describe(kind_of(st.st_mode)));
  return std::optional<FileVersion>(version_of(st));
}

FsResult<void> PosixSecureFs::move_replace_if_unchanged(const fs::path& from, const fs::path& to,
                                                        const FileVersion& seen) {
  struct stat st {};
  if (::lstat(from.c_str(), &st) != 0) return sys_error("lstat", from, errno);
  if (!S_ISREG(st.st_mode)) return not_regular(from, describe(kind_of(st.st_mode)));
  if (::lstat(to.c_str(), &st) != 0) {
    if (is_missing(errno)) return error(FsErrorKind::Changed, to.string() + " is gone");
    return sys_error("lstat", to, errno);
  }
  if (!S_ISREG(st.st_mode)) return not_regular(to, describe(kind_of(st.st_mode)));
  if (version_of(st) != seen) return error(FsErrorKind::Changed, to.string() + " changed");
  if (::rename(from.c_str(), to.c_str()) != 0) return sys_error("move " + from.string() + " onto", to, errno);
  sync_folder(to);
  return {};
}

}  // namespace rz::platform
