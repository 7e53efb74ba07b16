// The advisory lock and folder removal of WindowsSecureFs.
#include <windows.h>

#include <sddl.h>

#include <thread>

#include "platform/path_text.h"
#include "platform/windows/secure_fs.h"
#include "platform/windows/wide.h"

namespace rz::platform {
namespace {

namespace fs = std::filesystem;

std::unexpected<FsError> failure(FsErrorKind kind, std::string detail) {
  return std::unexpected(FsError{kind, std::move(detail)});
}
std::unexpected<FsError> sys_failure(std::string_view what, const fs::path& path, DWORD code = GetLastError()) {
  return failure(FsErrorKind::Io, std::string(what) + " " + utf8_from_path(path) + ": " + win::error_text(code));
}

// The lock belongs to the handle: closing it, or the process ending, lets go.
class LockHandle final : public FileLock {
 public:
  explicit LockHandle(HANDLE h) : h_(h) {}
  ~LockHandle() override {
    if (locked) {
      OVERLAPPED at{};
      UnlockFileEx(h_, 0, 1, 0, &at);
    }
    CloseHandle(h_);
  }
  LockHandle(const LockHandle&) = delete;
  LockHandle& operator=(const LockHandle&) = delete;
  HANDLE get() const { return h_; }
  bool locked = false;

 private:
  HANDLE h_;
};

// A name-surrogate reparse point (symbolic link, junction) stands for another path.
bool is_name_surrogate(const fs::path& path) {
  WIN32_FIND_DATAW data{};
  HANDLE find = FindFirstFileW(win::file_name(path).c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return true;  // unknown: the careful answer
  FindClose(find);
  return (data.dwReserved0 & 0x20000000u) != 0;
}

}  // namespace

FsResult<void> WindowsSecureFs::remove_empty_folder(const fs::path& path) {
  DWORD attributes = GetFileAttributesW(win::file_name(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    DWORD code = GetLastError();
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return {};
    return sys_failure("stat", path, code);
  }
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY) ||
      ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) && is_name_surrogate(path))) {
    return failure(FsErrorKind::NotRegular, utf8_from_path(path) + " is not a folder");
  }
  if (!RemoveDirectoryW(win::file_name(path).c_str())) {
    DWORD code = GetLastError();
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return {};
    return sys_failure("remove folder", path, code);
  }
  return {};
}

FsResult<std::unique_ptr<FileLock>> WindowsSecureFs::lock_file(const fs::path& path, std::chrono::milliseconds wait) {
  if (!path.has_filename() || !path.has_parent_path()) {
    return failure(FsErrorKind::Io, "no lock file in " + utf8_from_path(path));
  }
  if (auto made = create_directories(path.parent_path(), FileMode::OwnerOnly); !made) {
    return std::unexpected(made.error());
  }
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  std::wstring sddl = win::widen(owner_only_sddl(false));
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor, nullptr)) {
    return sys_failure("owner-only descriptor for", path);
  }
  SECURITY_ATTRIBUTES owner_only{sizeof(SECURITY_ATTRIBUTES), descriptor, FALSE};
  // The reparse point itself is opened, never what it points at; folders open too, to be refused.
  HANDLE h = CreateFileW(win::file_name(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &owner_only, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  DWORD open_error = GetLastError();
  LocalFree(descriptor);
  if (h == INVALID_HANDLE_VALUE) return sys_failure("open", path, open_error);
  auto handle = std::make_unique<LockHandle>(h);
  // A device answers no file information, so its type is asked first.
  if (GetFileType(h) != FILE_TYPE_DISK) return failure(FsErrorKind::NotRegular, utf8_from_path(path) + " is a device");
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(h, &info)) return sys_failure("stat", path);
  if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    return failure(FsErrorKind::NotRegular, utf8_from_path(path) + " is a link");
  }
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
    return failure(FsErrorKind::NotRegular, utf8_from_path(path) + " is not a regular file");
  }

  const auto until = std::chrono::steady_clock::now() + wait;
  while (true) {
    OVERLAPPED at{};
    if (LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
      handle->locked = true;
      return std::unique_ptr<FileLock>(std::move(handle));
    }
    DWORD code = GetLastError();
    if (code != ERROR_LOCK_VIOLATION && code != ERROR_IO_PENDING) return sys_failure("lock", path, code);
    if (std::chrono::steady_clock::now() >= until) return failure(FsErrorKind::Busy, utf8_from_path(path) + " is held");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace rz::platform
