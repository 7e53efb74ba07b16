// SecureFs on POSIX: lstat, O_NOFOLLOW opens, owner-only temporary files, rename(2).
#pragma once

#include "platform/secure_fs.h"

namespace rz::platform {

class PosixSecureFs final : public SecureFs {
 public:
  FsResult<std::optional<FileInfo>> stat(const std::filesystem::path& path) override;
  FsResult<std::optional<std::string>> read_file(const std::filesystem::path& path) override;
  FsResult<void> create_directories(const std::filesystem::path& path, FileMode mode) override;
  FsResult<void> replace_file(const std::filesystem::path& path, std::string_view bytes,
                              FileMode mode) override;
  FsResult<void> remove_file(const std::filesystem::path& path) override;
  FsResult<void> move_no_replace(const std::filesystem::path& from,
                                 const std::filesystem::path& to) override;
};

}  // namespace rz::platform
