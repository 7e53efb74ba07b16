#include "platform/file_ops.h"

#include <windows.h>

#include <string>

#include "core/crypto.h"
#include "platform/windows/wide.h"

namespace rz::platform {

bool entry_exists(const std::filesystem::path& path) {
  return GetFileAttributesW(win::file_name(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool is_link(const std::filesystem::path& path) {
  DWORD attributes = GetFileAttributesW(win::file_name(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

std::error_code rename_entry(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (!MoveFileExW(win::file_name(from).c_str(), win::file_name(to).c_str(), MOVEFILE_REPLACE_EXISTING)) {
    return std::error_code(static_cast<int>(GetLastError()), std::system_category());
  }
  return {};
}

MakeDir make_directory(const std::filesystem::path& path) {
  if (CreateDirectoryW(win::file_name(path).c_str(), nullptr)) return MakeDir::Created;
  return GetLastError() == ERROR_ALREADY_EXISTS ? MakeDir::Exists : MakeDir::Failed;
}

bool path_is_utf8(const std::filesystem::path& path) {
  const std::wstring& text = path.native();
  if (text.empty()) return true;
  // A lone surrogate has no UTF-8 form.
  return WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), nullptr, 0,
                             nullptr, nullptr) > 0;
}

std::optional<std::filesystem::path> make_unique_directory(const std::filesystem::path& parent,
                                                           std::string_view prefix) {
  static const char alphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  for (int attempt = 0; attempt < 16; ++attempt) {
    std::string name(prefix);
    for (unsigned char b : random_bytes(8)) name += alphabet[b % 36];
    std::filesystem::path dir = parent / name;
    if (CreateDirectoryW(win::file_name(dir).c_str(), nullptr)) return dir;
    if (GetLastError() != ERROR_ALREADY_EXISTS) return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace rz::platform
