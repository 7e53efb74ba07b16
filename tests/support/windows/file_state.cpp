#include "support/file_state.h"

#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <chrono>

#include "platform/process.h"
#include "platform/windows/environment.h"

namespace rz::test {
namespace {

void set_sddl(const std::filesystem::path& path, const wchar_t* sddl) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &descriptor, nullptr)) return;
  SetFileSecurityW(path.c_str(), DACL_SECURITY_INFORMATION, descriptor);
  LocalFree(descriptor);
}

}  // namespace

void make_read_only(const std::filesystem::path& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) SetFileAttributesW(path.c_str(), attributes | FILE_ATTRIBUTE_READONLY);
}

// Everyone may use it (wine maps an entry it does not know, such as owner rights, to no access).
void make_loose(const std::filesystem::path& path) { set_sddl(path, L"D:(A;;FA;;;WD)"); }

std::optional<bool> is_owner_only(const std::filesystem::path& path) {
  if (under_wine()) return std::nullopt;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, nullptr, nullptr,
                            &descriptor) != ERROR_SUCCESS)
    return false;
  LPWSTR text = nullptr;
  const bool converted = ConvertSecurityDescriptorToStringSecurityDescriptorW(
                             descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text, nullptr) != 0;
  const std::wstring sddl = converted && text ? text : L"";
  if (text) LocalFree(text);
  LocalFree(descriptor);
  return sddl == L"D:P(A;;FA;;;OW)" || sddl == L"D:P(A;OICI;FA;;;OW)";
}

bool make_link(const std::filesystem::path& target, const std::filesystem::path& link) {
  const DWORD flags = SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE |
                      (std::filesystem::is_directory(target) ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0);
  if (!CreateSymbolicLinkW(link.c_str(), target.c_str(), flags)) return false;
  // wine answers success and makes nothing.
  const DWORD attributes = GetFileAttributesW(link.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

bool make_special_file(const std::filesystem::path&) { return false; }

bool make_socket_file(const std::filesystem::path&) { return false; }

void set_modified_time(const std::filesystem::path& path, std::filesystem::file_time_type time) {
  // FILETIME counts 100 ns from 1601; the system clock from 1970.
  const auto since_1970 = std::chrono::file_clock::to_sys(time).time_since_epoch();
  const auto ticks =
      std::chrono::duration_cast<std::chrono::duration<long long, std::ratio<1, 10000000>>>(since_1970).count() +
      116444736000000000LL;
  FILETIME at{static_cast<DWORD>(ticks & 0xFFFFFFFF), static_cast<DWORD>(ticks >> 32)};
  HANDLE h = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) throw std::filesystem::filesystem_error("cannot open to set its time", path, {});
  const bool set = SetFileTime(h, nullptr, nullptr, &at) != 0;
  CloseHandle(h);
  if (!set) throw std::filesystem::filesystem_error("cannot set file time", path, {});
}

void remove_zone_mark(const std::filesystem::path& path) {
  DeleteFileW((path.wstring() + L":Zone.Identifier").c_str());
}

bool under_wine() {
  static const bool wine = GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
  return wine;
}

AsciiTempFolder::AsciiTempFolder() {
  const platform::ProcessEnvironment env;
  tmp_ = env.get("TMP");
  temp_ = env.get("TEMP");
  const std::string folder = "C:\\razozuz-test-tmp";
  CreateDirectoryW(L"C:\\razozuz-test-tmp", nullptr);
  platform::set_environment_variable("TMP", folder);
  platform::set_environment_variable("TEMP", folder);
}

AsciiTempFolder::~AsciiTempFolder() {
  platform::set_environment_variable("TMP", tmp_);
  platform::set_environment_variable("TEMP", temp_);
}

}  // namespace rz::test
