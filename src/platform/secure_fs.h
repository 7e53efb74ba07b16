// File primitives for files the program replaces: nothing here follows a symbolic link, reads
// anything but a regular file, or writes a file other than through a temporary file beside it
// that is moved into place. Callers choose the user's messages; `FsError::detail` is for logs.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/path_text.h"

namespace rz::platform {

enum class EntryKind { Regular, Directory, Link, Special };

struct FileInfo {
  EntryKind kind;
  std::uint32_t mode;  // permission bits (st_mode & 07777)
  std::uint64_t size;
};

// Without the owner's write permission (on Windows, the read-only attribute) a file counts as
// made read-only on purpose, and the program leaves it as it is: a rename would replace it all
// the same, and root may write anything, so the mode is what is asked.
constexpr bool is_read_only(const FileInfo& info) { return (info.mode & 0200) == 0; }

enum class FsErrorKind {
  NotRegular,  // a link, a directory or a special file stands where a regular file was wanted
  Exists,      // the target of a move that must not replace already exists
  Io,          // any other failure of the system
  Busy,        // a lock stayed held by another holder for the whole wait
  Changed,     // another file, or another version of it, stands where the caller saw one
};

struct FsError {
  FsErrorKind kind;
  std::string detail;
};

template <class T>
using FsResult = std::expected<T, FsError>;

// Owner-only: files 0600 and folders 0700. Default: what the process umask gives.
enum class FileMode { OwnerOnly, Default };

// Which file stands at a path, and as of which change: a file put in its place (even one with
// the same bytes) is another file, and a write in place changes its change time.
struct FileVersion {
  std::uint64_t device = 0;
  std::uint64_t file = 0;    // the file's number on its device
  std::int64_t changed = 0;  // its last change (of content or metadata), in the system's own units
  std::uint64_t size = 0;
  friend bool operator==(const FileVersion&, const FileVersion&) = default;
};

// An advisory lock taken with `SecureFs::lock_file`; dropping the handle lets go of it.
class FileLock {
 public:
  virtual ~FileLock() = default;
};

class SecureFs {
 public:
  virtual ~SecureFs() = default;

  // What stands at the path, without following a link; absent when the path or one of its
  // folders does not exist.
  virtual FsResult<std::optional<FileInfo>> stat(const std::filesystem::path& path) = 0;

  // The whole content of a regular file; absent when the path or one of its folders does not
  // exist; NotRegular for a link, directory or special file (never opened in a way that could
  // block, such as a FIFO).
  virtual FsResult<std::optional<std::string>> read_file(const std::filesystem::path& path) = 0;

  // Creates the folder and its missing ancestors.
  virtual FsResult<void> create_directories(const std::filesystem::path& path, FileMode mode) = 0;

  // Replaces (or creates) the file: the parent folder is created when missing, a temporary file
  // with a random name is created in it with the mode before any byte is written, the bytes are
  // written and flushed, and the temporary file is renamed onto the path. The rename is the
  // commit point: a failure before it leaves the target as it was and removes the temporary
  // file; nothing after it counts as a failure.
  virtual FsResult<void> replace_file(const std::filesystem::path& path, std::string_view bytes, FileMode mode) = 0;

  // Removes a regular file (or a link itself, never its target). Folders are never removed; a
  // path that does not exist counts as removed.
  virtual FsResult<void> remove_file(const std::filesystem::path& path) = 0;

  // Moves a file or folder to a path that must not exist yet (Exists when it does).
  virtual FsResult<void> move_no_replace(const std::filesystem::path& from, const std::filesystem::path& to) = 0;

  // Renames the regular file `from` onto `to` in one step, replacing the regular file there (or
  // creating `to` when nothing stands there). A link at `to` is never followed: a link, folder
  // or special file there is NotRegular, and so is a `from` that is no regular file. The file
  // keeps its own mode. Ports that cannot do this answer Io.
  virtual FsResult<void> move_replace(const std::filesystem::path& from, const std::filesystem::path& to) {
    return std::unexpected(
        FsError{FsErrorKind::Io, "not supported: move " + utf8_from_path(from) + " onto " + utf8_from_path(to)});
  }

  // Creates a file that must not exist yet, as the temporary file of a replace is made: created
  // exclusively (Exists when anything, a link included, stands at the path) with the mode before
  // any byte is written, then written and flushed to the disk. A failure after the file was
  // created removes it again. The folder must exist. Ports that cannot do this answer Io.
  virtual FsResult<void> write_new_file(const std::filesystem::path& path, std::string_view /*bytes*/,
                                        FileMode /*mode*/) {
    return std::unexpected(FsError{FsErrorKind::Io, "not supported: write new file " + utf8_from_path(path)});
  }

  // As write_new_file, but the new file takes its access from the regular file `model` from
  // the start: its permission bits, and its owner and group where the process may give them.
  // When no regular file stands at `model`, the Default mode. Ports whose files carry no such
  // bits write with the Default mode.
  virtual FsResult<void> write_new_file_like(const std::filesystem::path& path, std::string_view bytes,
                                             const std::filesystem::path& /*model*/) {
    return write_new_file(path, bytes, FileMode::Default);
  }

  // The version of the regular file at the path, never through a link; absent when nothing
  // stands there; NotRegular for a link, folder or special file. Ports that cannot tell answer
  // Io.
  virtual FsResult<std::optional<FileVersion>> file_version(const std::filesystem::path& path) {
    return std::unexpected(FsError{FsErrorKind::Io, "not supported: version of " + utf8_from_path(path)});
  }

  // move_replace, only while the regular file at `to` is still the version `seen`: Changed when
  // another file, another version or nothing stands there. The look comes right before the
  // rename, so only a change during the rename itself can be missed. Ports that cannot do this
  // answer Io.
  virtual FsResult<void> move_replace_if_unchanged(const std::filesystem::path& from, const std::filesystem::path& to,
                                                   const FileVersion& /*seen*/) {
    return std::unexpected(FsError{
        FsErrorKind::Io, "not supported: checked move " + utf8_from_path(from) + " onto " + utf8_from_path(to)});
  }

  // Removes a folder that is empty; a folder that is missing counts as removed. Anything else
  // (a folder with entries, a file, a link) stays and is an error. Ports that cannot do this
  // answer Io.
  virtual FsResult<void> remove_empty_folder(const std::filesystem::path& path) {
    return std::unexpected(FsError{FsErrorKind::Io, "not supported: remove folder " + utf8_from_path(path)});
  }

  // Whether another program holds the file open so that it cannot be replaced or removed now:
  // Windows refuses to rename over (or delete) a file that another handle has open, whatever it
  // shares; Linux never does. An absent file is held by none. Ports that cannot tell answer
  // false.
  virtual FsResult<bool> held_open(const std::filesystem::path& /*path*/) { return false; }

  // Takes the exclusive advisory lock of the lock file at `path`, which is created owner-only
  // (with its folders) when missing and never followed when it is a link. It excludes every
  // other holder of the same file, in this process or another, and ends with the holder's
  // process. While another holds it, waits up to `wait`, then answers Busy. Ports that cannot
  // do this answer Io.
  virtual FsResult<std::unique_ptr<FileLock>> lock_file(const std::filesystem::path& path,
                                                        std::chrono::milliseconds /*wait*/) {
    return std::unexpected(FsError{FsErrorKind::Io, "not supported: lock " + utf8_from_path(path)});
  }
};

}  // namespace rz::platform
