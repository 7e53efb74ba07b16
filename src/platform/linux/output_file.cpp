#include "platform/output_file.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace rz::platform {
namespace {

constexpr const char* ZONE_ATTRIBUTE = "user.Zone.Identifier";

// File-system types whose files live elsewhere or behind a user-space server.
constexpr unsigned long NFS_MAGIC = 0x6969;
constexpr unsigned long SMB_MAGIC = 0x517B;
constexpr unsigned long CIFS_MAGIC = 0xFF534D42;
constexpr unsigned long SMB2_MAGIC = 0xFE534D42;
constexpr unsigned long FUSE_MAGIC = 0x65735546;

}  // namespace

OutputFile::~OutputFile() { close(); }

OutputFile::OutputFile(OutputFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

std::expected<OutputFile, int> OutputFile::create_new(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) return std::unexpected(errno);
  return OutputFile(fd);
}

std::expected<OutputFile, int> OutputFile::open_truncated(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) return std::unexpected(errno);
  return OutputFile(fd);
}

bool OutputFile::write_at(std::uint64_t offset, std::string_view bytes) const {
  while (!bytes.empty()) {
    ssize_t n = ::pwrite(fd_, bytes.data(), bytes.size(), static_cast<off_t>(offset));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) {
      errno = EIO;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
    offset += static_cast<std::uint64_t>(n);
  }
  return true;
}

std::expected<void, std::string> OutputFile::set_length(std::uint64_t length) const {
  if (::ftruncate(fd_, static_cast<off_t>(length)) != 0) return std::unexpected(system_error_text(errno));
  return {};
}

std::expected<void, std::string> OutputFile::flush() const {
  // Writes are unbuffered; only a closed or invalid descriptor can fail here.
  if (fd_ < 0 || ::fcntl(fd_, F_GETFD) < 0) return std::unexpected(system_error_text(fd_ < 0 ? EBADF : errno));
  return {};
}

void OutputFile::close() {
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
}

std::string system_error_text(int error) {
  char buffer[256];
  return std::string(::strerror_r(error, buffer, sizeof buffer)) + " (os error " + std::to_string(error) + ")";
}

bool is_local_file_system(const std::filesystem::path& folder) {
  struct statfs info {};
  if (::statfs(folder.c_str(), &info) != 0) return false;
  const auto type = static_cast<unsigned long>(info.f_type) & 0xFFFFFFFFul;
  return type != NFS_MAGIC && type != SMB_MAGIC && type != CIFS_MAGIC && type != SMB2_MAGIC && type != FUSE_MAGIC;
}

std::string zone_identifier_path(const std::filesystem::path& path) { return path.string() + ":Zone.Identifier"; }

bool write_zone_mark(const std::filesystem::path& path, std::string_view mark) {
  return ::lsetxattr(path.c_str(), ZONE_ATTRIBUTE, mark.data(), mark.size(), 0) == 0;
}

std::expected<std::string, int> read_zone_mark(const std::filesystem::path& path) {
  std::string bytes(64, '\0');
  ssize_t n = ::lgetxattr(path.c_str(), ZONE_ATTRIBUTE, bytes.data(), bytes.size());
  if (n < 0) return std::unexpected(errno);
  bytes.resize(static_cast<std::size_t>(n));
  return bytes;
}

bool keeps_zone_marks(const std::filesystem::path& path) {
  if (::lgetxattr(path.c_str(), ZONE_ATTRIBUTE, nullptr, 0) >= 0) return true;
  return errno != ENOTSUP;
}

bool move_no_replace(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // File systems without RENAME_NOREPLACE: a hard link refuses an existing target too.
  if (::link(from.c_str(), to.c_str()) != 0) return false;
  ::unlink(from.c_str());
  return true;
}

}  // namespace rz::platform
