#include "platform/windows/secure_fs.h"

#include <windows.h>

#include <sddl.h>

#include <memory>

#include "core/crypto.h"
#include "core/text.h"
#include "platform/path_text.h"
#include "platform/windows/wide.h"
#include "platform/windows_path.h"

namespace rz::platform {
namespace fs = std::filesystem;
namespace {

std::unexpected<FsError> error(FsErrorKind kind, std::string detail) {
  return std::unexpected(FsError{kind, std::move(detail)});
}
std::unexpected<FsError> sys_error(std::string_view what, const fs::path& path, DWORD code = GetLastError()) {
  return error(FsErrorKind::Io, std::string(what) + " " + utf8_from_path(path) + ": " + win::error_text(code));
}

bool is_missing(DWORD code) { return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND; }

// The reparse tag of what stands at the path; one that cannot be read counts as a name
// surrogate, the careful answer.
DWORD reparse_tag(const fs::path& path) {
  WIN32_FIND_DATAW data{};
  HANDLE find = FindFirstFileW(win::file_name(path).c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return NAME_SURROGATE_TAG_BIT;
  FindClose(find);
  return data.dwReserved0;
}

EntryKind kind_of(DWORD attributes, const fs::path& path) {
  return entry_kind(attributes, (attributes & FILE_ATTRIBUTE_REPARSE_POINT) ? reparse_tag(path) : 0);
}

const char* describe(EntryKind kind) {
  switch (kind) {
    case EntryKind::Link: return "a link";
    case EntryKind::Directory: return "a folder";
    case EntryKind::Special: return "a special file";
    case EntryKind::Regular: break;
  }
  return "a file";
}

std::unexpected<FsError> not_regular(const fs::path& path, EntryKind kind) {
  return error(FsErrorKind::NotRegular, utf8_from_path(path) + " is " + describe(kind));
}

struct Handle {
  HANDLE h = INVALID_HANDLE_VALUE;
  ~Handle() {
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
  bool close() {
    bool ok = CloseHandle(h) != 0;
    h = INVALID_HANDLE_VALUE;
    return ok;
  }
};

// Security attributes holding the owner-only descriptor, alive as long as the object.
class OwnerOnly {
 public:
  explicit OwnerOnly(bool folder) {
    std::wstring sddl = win::widen(owner_only_sddl(folder));
    if (!sddl.empty() &&
        ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor_, nullptr)) {
      attributes_.nLength = sizeof attributes_;
      attributes_.lpSecurityDescriptor = descriptor_;
      attributes_.bInheritHandle = FALSE;
    }
  }
  ~OwnerOnly() {
    if (descriptor_) LocalFree(descriptor_);
  }
  OwnerOnly(const OwnerOnly&) = delete;
  OwnerOnly& operator=(const OwnerOnly&) = delete;
  bool ok() const { return descriptor_ != nullptr; }
  SECURITY_ATTRIBUTES* get() { return &attributes_; }

 private:
  PSECURITY_DESCRIPTOR descriptor_ = nullptr;
  SECURITY_ATTRIBUTES attributes_{};
};

FsResult<std::optional<DWORD>> attributes_of(const fs::path& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(win::file_name(path).c_str(), GetFileExInfoStandard, &data)) {
    DWORD code = GetLastError();
    if (is_missing(code)) return std::optional<DWORD>();
    return sys_error("stat", path, code);
  }
  return std::optional<DWORD>(data.dwFileAttributes);
}

// Opens the regular file at the path as itself (never through a link) for `access`, sharing
// everything, with its handle's information; false when nothing stands there. Checked on the
// open handle, so nothing can be swapped in between. A device (NUL, a console) answers no file
// information at all, so its type is asked first.
FsResult<bool> open_regular(const fs::path& path, DWORD access, Handle& file, BY_HANDLE_FILE_INFORMATION& info) {
  file.h = CreateFileW(win::file_name(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file.h == INVALID_HANDLE_VALUE) {
    DWORD code = GetLastError();
    if (is_missing(code)) return false;
    return sys_error("open", path, code);
  }
  if (GetFileType(file.h) != FILE_TYPE_DISK) return not_regular(path, EntryKind::Special);
  if (!GetFileInformationByHandle(file.h, &info)) return sys_error("stat", path);
  EntryKind kind = kind_of(info.dwFileAttributes, path);
  if (kind != EntryKind::Regular) return not_regular(path, kind);
  return true;
}

// Writes and flushes the bytes into a file created new (never opened when anything stands at
// the path); removes the file again when a later step fails.
FsResult<void> create_written(const fs::path& path, std::string_view bytes, FileMode mode, bool& existed) {
  existed = false;
  std::unique_ptr<OwnerOnly> owner;
  if (mode == FileMode::OwnerOnly) {
    owner = std::make_unique<OwnerOnly>(false);
    if (!owner->ok()) return sys_error("owner-only descriptor for", path);
  }
  Handle file;
  file.h = CreateFileW(win::file_name(path).c_str(), GENERIC_WRITE, 0, owner ? owner->get() : nullptr, CREATE_NEW,
                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file.h == INVALID_HANDLE_VALUE) {
    DWORD code = GetLastError();
    existed = code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS;
    return sys_error("create", path, code);
  }
  auto abandon = [&](std::unexpected<FsError> failure) {
    file.close();
    DeleteFileW(win::file_name(path).c_str());
    return failure;
  };
  while (!bytes.empty()) {
    DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    DWORD written = 0;
    if (!WriteFile(file.h, bytes.data(), chunk, &written, nullptr) || written == 0) {
      return abandon(sys_error("write", path));
    }
    bytes.remove_prefix(written);
  }
  if (!FlushFileBuffers(file.h)) return abandon(sys_error("flush", path));
  if (!file.close()) {
    DWORD code = GetLastError();
    DeleteFileW(win::file_name(path).c_str());
    return sys_error("close", path, code);
  }
  return {};
}

}  // namespace

EntryKind entry_kind(std::uint32_t attributes, std::uint32_t reparse_tag) {
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) && (reparse_tag & NAME_SURROGATE_TAG_BIT)) return EntryKind::Link;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return EntryKind::Directory;
  if (attributes & FILE_ATTRIBUTE_DEVICE) return EntryKind::Special;
  return EntryKind::Regular;
}

std::string owner_only_sddl(bool folder) {
  // A protected list (nothing inherited from the folder) with one entry: full access for the
  // owner rights principal, so only the owner can use it; a folder hands it on to what it holds.
  return folder ? "D:P(A;OICI;FA;;;OW)" : "D:P(A;;FA;;;OW)";
}

FsResult<std::optional<FileInfo>> WindowsSecureFs::stat(const fs::path& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(win::file_name(path).c_str(), GetFileExInfoStandard, &data)) {
    DWORD code = GetLastError();
    if (is_missing(code)) return std::optional<FileInfo>();
    return sys_error("stat", path, code);
  }
  FileInfo info;
  info.kind = kind_of(data.dwFileAttributes, path);
  // Windows has no permission bits; read-only files read as such.
  info.mode = (data.dwFileAttributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
  info.size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  return std::optional<FileInfo>(info);
}

FsResult<std::optional<std::string>> WindowsSecureFs::read_file(const fs::path& path) {
  Handle file;
  BY_HANDLE_FILE_INFORMATION info{};
  auto opened = open_regular(path, GENERIC_READ, file, info);
  if (!opened) return std::unexpected(opened.error());
  if (!*opened) return std::optional<std::string>();
  std::string content;
  char buffer[65536];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file.h, buffer, sizeof buffer, &got, nullptr)) return sys_error("read", path);
    if (got == 0) break;
    content.append(buffer, got);
  }
  return std::optional<std::string>(std::move(content));
}

FsResult<void> WindowsSecureFs::create_directories(const fs::path& path, FileMode mode) {
  auto existing = attributes_of(path);
  if (!existing) return std::unexpected(existing.error());
  if (*existing) {
    if (kind_of(**existing, path) == EntryKind::Directory) return {};
    return not_regular(path, kind_of(**existing, path));
  }
  // Up to the path's root by the Windows rule: the prefix of a share or of a verbatim path is no
  // folder of its own (std::filesystem would go on into "\\\\server" and "\\\\?").
  const fs::path parent = path.parent_path();
  if (!parent.empty() && parent != path &&
      parent.native().size() > windows_root(std::wstring_view(path.native())).length) {
    if (auto made = create_directories(parent, mode); !made) return made;
  }
  std::unique_ptr<OwnerOnly> owner;
  if (mode == FileMode::OwnerOnly) {
    owner = std::make_unique<OwnerOnly>(true);
    if (!owner->ok()) return sys_error("owner-only descriptor for", path);
  }
  if (!CreateDirectoryW(win::file_name(path).c_str(), owner ? owner->get() : nullptr)) {
    DWORD code = GetLastError();
    if (code == ERROR_ALREADY_EXISTS) {
      auto again = attributes_of(path);
      if (again && *again && kind_of(**again, path) == EntryKind::Directory) return {};
    }
    return sys_error("create folder", path, code);
  }
  return {};
}

FsResult<void> WindowsSecureFs::replace_file(const fs::path& path, std::string_view bytes, FileMode mode) {
  if (!path.has_filename()) return error(FsErrorKind::Io, "no file name in " + utf8_from_path(path));
  auto existing = attributes_of(path);
  if (!existing) return std::unexpected(existing.error());
  if (*existing && kind_of(**existing, path) != EntryKind::Regular) return not_regular(path, kind_of(**existing, path));

  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  if (auto made = create_directories(folder, mode); !made) return made;

  fs::path temp;
  for (int attempt = 0;; ++attempt) {
    std::string suffix;
    try {
      suffix = random_alphanumeric(6);
    } catch (const std::exception& ex) {
      return error(FsErrorKind::Io, ex.what());
    }
    temp = folder / (".tmp" + suffix);
    bool existed = false;
    auto written = create_written(temp, bytes, mode, existed);
    if (written) break;
    if (!existed || attempt >= 15) return written;
  }
  if (!MoveFileExW(win::file_name(temp).c_str(), win::file_name(path).c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    DWORD code = GetLastError();
    DeleteFileW(win::file_name(temp).c_str());
    return sys_error("rename onto", path, code);
  }
  return {};
}

FsResult<void> WindowsSecureFs::remove_file(const fs::path& path) {
  auto existing = attributes_of(path);
  if (!existing) return std::unexpected(existing.error());
  if (!*existing) return {};
  EntryKind kind = kind_of(**existing, path);
  if (kind == EntryKind::Directory) return not_regular(path, kind);
  // A link to a folder is itself a folder entry; removing it never touches its target.
  bool removed = (**existing & FILE_ATTRIBUTE_DIRECTORY) ? RemoveDirectoryW(win::file_name(path).c_str())
                                                         : DeleteFileW(win::file_name(path).c_str());
  if (!removed) {
    DWORD code = GetLastError();
    if (is_missing(code)) return {};
    return sys_error("remove", path, code);
  }
  return {};
}

FsResult<void> WindowsSecureFs::move_no_replace(const fs::path& from, const fs::path& to) {
  if (!MoveFileExW(win::file_name(from).c_str(), win::file_name(to).c_str(), MOVEFILE_WRITE_THROUGH)) {
    DWORD code = GetLastError();
    if (code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS) {
      return error(FsErrorKind::Exists, utf8_from_path(to) + " already exists");
    }
    return sys_error("move " + utf8_from_path(from) + " to", to, code);
  }
  return {};
}

FsResult<void> WindowsSecureFs::move_replace(const fs::path& from, const fs::path& to) {
  auto source = attributes_of(from);
  if (!source) return std::unexpected(source.error());
  if (!*source) return sys_error("move", from, ERROR_FILE_NOT_FOUND);
  if (kind_of(**source, from) != EntryKind::Regular) return not_regular(from, kind_of(**source, from));
  auto target = attributes_of(to);
  if (!target) return std::unexpected(target.error());
  if (*target && kind_of(**target, to) != EntryKind::Regular) return not_regular(to, kind_of(**target, to));
  if (!MoveFileExW(win::file_name(from).c_str(), win::file_name(to).c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return sys_error("move " + utf8_from_path(from) + " onto", to);
  }
  return {};
}

FsResult<bool> WindowsSecureFs::held_open(const fs::path& path) {
  Handle file;
  file.h = CreateFileW(win::file_name(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                       FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file.h != INVALID_HANDLE_VALUE) return false;
  const DWORD code = GetLastError();
  if (code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION) return true;
  if (is_missing(code)) return false;
  return sys_error("open", path, code);
}

FsResult<void> WindowsSecureFs::write_new_file(const fs::path& path, std::string_view bytes, FileMode mode) {
  bool existed = false;
  auto written = create_written(path, bytes, mode, existed);
  if (!written && existed) return error(FsErrorKind::Exists, utf8_from_path(path) + " already exists");
  return written;
}

FsResult<std::optional<FileVersion>> WindowsSecureFs::file_version(const fs::path& path) {
  Handle file;
  BY_HANDLE_FILE_INFORMATION info{};
  auto opened = open_regular(path, FILE_READ_ATTRIBUTES, file, info);
  if (!opened) return std::unexpected(opened.error());
  if (!*opened) return std::optional<FileVersion>();
  FILE_BASIC_INFO basic{};
  if (!GetFileInformationByHandleEx(file.h, FileBasicInfo, &basic, sizeof basic)) return sys_error("stat", path);
  FileVersion version;
  version.device = info.dwVolumeSerialNumber;
  version.file = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  // A file system that keeps no change time answers 0; the last write then stands for it.
  version.changed = basic.ChangeTime.QuadPart != 0 ? basic.ChangeTime.QuadPart : basic.LastWriteTime.QuadPart;
  version.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  return std::optional<FileVersion>(version);
}

FsResult<void> WindowsSecureFs::move_replace_if_unchanged(const fs::path& from, const fs::path& to,
                                                          const FileVersion& seen) {
  auto source = attributes_of(from);
  if (!source) return std::unexpected(source.error());
  if (!*source) return sys_error("move", from, ERROR_FILE_NOT_FOUND);
  if (kind_of(**source, from) != EntryKind::Regular) return not_regular(from, kind_of(**source, from));
  auto now = file_version(to);
  if (!now) return std::unexpected(now.error());
  if (!*now) return error(FsErrorKind::Changed, utf8_from_path(to) + " is gone");
  if (**now != seen) return error(FsErrorKind::Changed, utf8_from_path(to) + " changed");
  if (!MoveFileExW(win::file_name(from).c_str(), win::file_name(to).c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return sys_error("move " + utf8_from_path(from) + " onto", to);
  }
  return {};
}

}  // namespace rz::platform
