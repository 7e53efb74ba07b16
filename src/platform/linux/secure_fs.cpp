#include "platform/linux/secure_fs.h"

namespace rz::platform {
namespace {
std::unexpected<FsError> unavailable() { return std::unexpected(FsError{FsErrorKind::Io, "not built"}); }
}

FsResult<std::optional<FileInfo>> PosixSecureFs::stat(const std::filesystem::path&) { return unavailable(); }
FsResult<std::optional<std::string>> PosixSecureFs::read_file(const std::filesystem::path&) { return unavailable(); }
FsResult<void> PosixSecureFs::create_directories(const std::filesystem::path&, FileMode) { return unavailable(); }
FsResult<void> PosixSecureFs::replace_file(const std::filesystem::path&, std::string_view, FileMode) {
  return unavailable();
}
FsResult<void> PosixSecureFs::remove_file(const std::filesystem::path&) { return unavailable(); }
FsResult<void> PosixSecureFs::move_no_replace(const std::filesystem::path&, const std::filesystem::path&) {
  return unavailable();
}

}  // namespace rz::platform
