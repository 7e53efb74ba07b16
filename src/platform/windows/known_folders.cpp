#include "platform/windows/known_folders.h"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

namespace rz::platform {
namespace {

std::optional<std::filesystem::path> known_folder(REFKNOWNFOLDERID id) {
  PWSTR path = nullptr;
  HRESULT hr = SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, &path);
  std::optional<std::filesystem::path> result;
  if (SUCCEEDED(hr) && path && *path) result = std::filesystem::path(path);
  CoTaskMemFree(path);
  return result;
}

}  // namespace

std::optional<std::filesystem::path> WindowsKnownFolders::profile() const { return known_folder(FOLDERID_Profile); }
std::optional<std::filesystem::path> WindowsKnownFolders::local_app_data() const {
  return known_folder(FOLDERID_LocalAppData);
}
std::optional<std::filesystem::path> WindowsKnownFolders::documents() const { return known_folder(FOLDERID_Documents); }
std::optional<std::filesystem::path> WindowsKnownFolders::downloads() const { return known_folder(FOLDERID_Downloads); }

}  // namespace rz::platform
