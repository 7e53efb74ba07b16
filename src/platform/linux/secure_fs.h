// SecureFs on POSIX: lstat, O_NOFOLLOW|O_NONBLOCK opens checked again with fstat, temporary
// files created with O_EXCL and their final mode, fsync, rename(2) as the commit point,
// renameat2(RENAME_NOREPLACE), and rename(2) onto a regular file after an lstat of the target.
// Removing a file that is already gone succeeds.
#pragma once

#include "platform/secure_fs.h"

namespace rz::platform {

class PosixSecureFs final : public SecureFs {
 public:
  FsResult<std::optional<FileInfo>> stat(const std::filesystem::path& path) override;
  FsResult<std::optional<std::string>> read_file(const std::filesystem::path& path) override;
  FsResult<void> create_directories(const std::filesystem::path& path, FileMode mode) override;
  FsResult<void> replace_file(const std::filesystem::path& path, std::string_view bytes, FileMode mode) override;
  FsResult<void> remove_file(const std::filesystem::path& path) override;
  FsResult<void> move_no_replace(const std::filesystem::path& from, const std::filesystem::path& to) override;
  FsResult<void> move_replace(const std::filesystem::path& from, const std::filesystem::path& to) override;
  FsResult<void> write_new_file(const std::filesystem::path& path, std::string_view bytes, FileMode mode) override;
  // fchown (best effort) and fchmod on the new file before its first byte.
  FsResult<void> write_new_file_like(const std::filesystem::path& path, std::string_view bytes,
                                     const std::filesystem::path& model) override;
  // The device, inode, change time (st_ctim) and size of an lstat.
  FsResult<std::optional<FileVersion>> file_version(const std::filesystem::path& path) override;
  FsResult<void> move_replace_if_unchanged(const std::filesystem::path& from, const std::filesystem::path& to,
                                           const FileVersion& seen) override;
  // rmdir(2); and flock(2) on a file opened O_NOFOLLOW (in file_lock.cpp).
  FsResult<void> remove_empty_folder(const std::filesystem::path& path) override;
  FsResult<std::unique_ptr<FileLock>> lock_file(const std::filesystem::path& path,
                                                std::chrono::milliseconds wait) override;
};

}  // namespace rz::platform
