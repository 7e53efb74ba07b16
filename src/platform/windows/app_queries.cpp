// The installed package families of the current user, and file tests at fixed places.
#include "platform/windows/desktop_queries.h"
#include "platform/windows/wide.h"

namespace rz::platform {
namespace {

// Not in every system this program starts on, so looked up when first wanted.
using FindPackagesFn = LONG(WINAPI*)(PCWSTR, UINT32, UINT32*, PWSTR*, UINT32*, WCHAR*, UINT32*);
constexpr UINT32 PACKAGE_FILTER_HEAD_ONLY = 0x10;

FindPackagesFn find_packages() {
  static FindPackagesFn fn = [] {
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    return kernel ? reinterpret_cast<FindPackagesFn>(
                        reinterpret_cast<void*>(GetProcAddress(kernel, "FindPackagesByPackageFamily")))
                  : nullptr;
  }();
  return fn;
}

}  // namespace

FamilyCount WindowsAppQueries::count_family_packages(std::string_view family) {
  FindPackagesFn fn = find_packages();
  if (!fn) return {ERROR_PROC_NOT_FOUND, 0};
  std::wstring name = win::widen(family);
  UINT32 count = 0, length = 0;
  LONG rc = fn(name.c_str(), PACKAGE_FILTER_HEAD_ONLY, &count, nullptr, &length, nullptr, nullptr);
  return {static_cast<std::uint32_t>(rc), count};
}

FileTest WindowsAppQueries::test_file(const std::filesystem::path& path) {
  DWORD attributes = GetFileAttributesW(win::file_name(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    DWORD code = GetLastError();
    return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ? FileTest::Missing : FileTest::Failed;
  }
  if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) return FileTest::OtherKind;
  return FileTest::RegularFile;
}

}  // namespace rz::platform
