#include "platform/output_file.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/path_text.h"
#include "platform/windows/wide.h"
#include "platform/windows_path.h"

namespace rz::platform {
namespace {

std::wstring zone_stream(const std::filesystem::path& path) { return win::file_name(path) + L":Zone.Identifier"; }

bool is_reparse_point(const std::filesystem::path& path) {
  DWORD attributes = GetFileAttributesW(win::file_name(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

int open_file(const std::filesystem::path& path, int flags) {
  // A link at the path is refused, as O_NOFOLLOW does.
  if (is_reparse_point(path)) {
    errno = ELOOP;
    return -1;
  }
  return _wopen(win::file_name(path).c_str(), flags | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
}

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
  int fd = open_file(path, _O_RDWR | _O_CREAT | _O_EXCL);
  if (fd < 0) return std::unexpected(errno);
  return OutputFile(fd);
}

std::expected<OutputFile, int> OutputFile::open_truncated(const std::filesystem::path& path) {
  int fd = open_file(path, _O_WRONLY | _O_CREAT | _O_TRUNC);
  if (fd < 0) return std::unexpected(errno);
  return OutputFile(fd);
}

bool OutputFile::write_at(std::uint64_t offset, std::string_view bytes) const {
  HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd_));
  if (handle == INVALID_HANDLE_VALUE) {
    errno = EBADF;
    return false;
  }
  while (!bytes.empty()) {
    // A positioned write: the file pointer is never shared between threads.
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    DWORD written = 0;
    if (!WriteFile(handle, bytes.data(), chunk, &written, &at) || written == 0) {
      errno = EIO;
      return false;
    }
    bytes.remove_prefix(written);
    offset += written;
  }
  return true;
}

std::expected<void, std::string> OutputFile::set_length(std::uint64_t length) const {
  if (int err = _chsize_s(fd_, static_cast<long long>(length)); err != 0)
    return std::unexpected(system_error_text(err));
  return {};
}

std::expected<void, std::string> OutputFile::flush() const {
  HANDLE handle = fd_ < 0 ? INVALID_HANDLE_VALUE : reinterpret_cast<HANDLE>(_get_osfhandle(fd_));
  if (handle == INVALID_HANDLE_VALUE) return std::unexpected(system_error_text(EBADF));
  return {};
}

void OutputFile::close() {
  if (fd_ >= 0) _close(std::exchange(fd_, -1));
}

std::string system_error_text(int error) {
  char buffer[256];
  if (strerror_s(buffer, sizeof buffer, error) != 0) buffer[0] = '\0';
  return std::string(buffer) + " (os error " + std::to_string(error) + ")";
}

bool is_local_file_system(const std::filesystem::path& folder) {
  // A drive's type is asked of its root ("C:\\"); shares and device paths are not local.
  const std::wstring& text = folder.native();
  const WindowsRoot root = windows_root(std::wstring_view(text));
  std::wstring drive;
  if (root.prefix == WindowsPrefix::Disk) drive = text.substr(0, 2);
  else if (root.prefix == WindowsPrefix::VerbatimDisk) drive = text.substr(4, 2);
  else return false;
  UINT type = GetDriveTypeW((drive + L"\\").c_str());
  return type == DRIVE_FIXED || type == DRIVE_REMOVABLE || type == DRIVE_RAMDISK;
}

std::string zone_identifier_path(const std::filesystem::path& path) {
  return utf8_from_path(path) + ":Zone.Identifier";
}

bool write_zone_mark(const std::filesystem::path& path, std::string_view mark) {
  if (is_reparse_point(path)) return false;
  HANDLE stream =
      CreateFileW(zone_stream(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (stream == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  bool ok = WriteFile(stream, mark.data(), static_cast<DWORD>(mark.size()), &written, nullptr) &&
            written == mark.size() && FlushFileBuffers(stream);
  CloseHandle(stream);
  return ok;
}

std::expected<std::string, int> read_zone_mark(const std::filesystem::path& path) {
  HANDLE stream = CreateFileW(zone_stream(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (stream == INVALID_HANDLE_VALUE) return std::unexpected(GetLastError() == ERROR_FILE_NOT_FOUND ? ENOENT : EIO);
  std::string bytes(64, '\0');
  DWORD got = 0;
  bool ok = ReadFile(stream, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr);
  CloseHandle(stream);
  if (!ok) return std::unexpected(EIO);
  bytes.resize(got);
  return bytes;
}

bool keeps_zone_marks(const std::filesystem::path&) { return true; }

bool move_no_replace(const std::filesystem::path& from, const std::filesystem::path& to) {
  return MoveFileExW(win::file_name(from).c_str(), win::file_name(to).c_str(), MOVEFILE_WRITE_THROUGH) != 0;
}

}  // namespace rz::platform
