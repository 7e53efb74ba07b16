// The Uninstall keys: each subkey's DisplayName, as text up to its first NUL.
#include <array>

#include "platform/windows/desktop_queries.h"
#include "platform/windows/wide.h"

namespace rz::platform {
namespace {

struct Key {
  HKEY h = nullptr;
  ~Key() {
    if (h) RegCloseKey(h);
  }
};

constexpr DWORD NAME_UNITS = 256;
constexpr DWORD VALUE_BYTES = 2048;

// Valid UTF-16: every surrogate in a pair.
bool valid_utf16(std::wstring_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    wchar_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return false;
      ++i;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      return false;
    }
  }
  return true;
}

DisplayName display_name(HKEY key, const wchar_t* subkey) {
  std::array<wchar_t, VALUE_BYTES / sizeof(wchar_t)> buffer{};
  DWORD size = VALUE_BYTES;
  // RRF_RT_REG_SZ takes an expandable value too, expanded (the expanded value is plain text).
  LSTATUS rc = RegGetValueW(key, subkey, L"DisplayName", RRF_RT_REG_SZ, nullptr, buffer.data(), &size);
  if (rc == ERROR_FILE_NOT_FOUND) return {DisplayName::State::Missing, ""};
  if (rc != ERROR_SUCCESS) return {DisplayName::State::Failed, ""};
  std::wstring_view all(buffer.data(), buffer.size());
  std::size_t end = all.find(L'\0');
  if (end == std::wstring_view::npos) return {DisplayName::State::Failed, ""};
  std::wstring_view text = all.substr(0, end);
  if (!valid_utf16(text)) return {DisplayName::State::Failed, ""};
  return {DisplayName::State::Text, win::narrow(text)};
}

}  // namespace

UninstallKey read_uninstall_key(HKEY root, const std::wstring& subkey, REGSAM view) {
  UninstallKey result;
  Key key;
  LSTATUS rc = RegOpenKeyExW(root, subkey.c_str(), 0, KEY_READ | view, &key.h);
  if (rc != ERROR_SUCCESS) {
    key.h = nullptr;  // nothing was opened
    if (rc != ERROR_FILE_NOT_FOUND && rc != ERROR_PATH_NOT_FOUND) result.state = UninstallKey::State::Failed;
    return result;
  }
  result.state = UninstallKey::State::Read;
  for (DWORD index = 0;; ++index) {
    std::array<wchar_t, NAME_UNITS> name{};
    DWORD units = NAME_UNITS;
    rc = RegEnumKeyExW(key.h, index, name.data(), &units, nullptr, nullptr, nullptr, nullptr);
    if (rc == ERROR_NO_MORE_ITEMS) break;
    if (rc != ERROR_SUCCESS) {
      result.enumeration_failed = true;
      break;
    }
    result.entries.push_back(display_name(key.h, name.data()));
    if (result.entries.back().state == DisplayName::State::Failed) break;
  }
  return result;
}

UninstallKey WindowsAppQueries::uninstall_key(int index) {
  static const std::wstring uninstall = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
  // This program is 64-bit: the first two keys are the 64-bit view, the third the 32-bit one.
  switch (index) {
    case 0: return read_uninstall_key(HKEY_CURRENT_USER, uninstall, 0);
    case 1: return read_uninstall_key(HKEY_LOCAL_MACHINE, uninstall, 0);
    case 2:
      return read_uninstall_key(HKEY_LOCAL_MACHINE,
                                L"Software\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall", 0);
    default: return {};
  }
}

}  // namespace rz::platform
