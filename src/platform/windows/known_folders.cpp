#include "platform/windows/known_folders.h"

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include <string_view>

#include "platform/path_text.h"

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

// The folder a setting names, when it holds an absolute path (a drive and a root, a share or a
// verbatim path); else the known folder.
std::optional<std::filesystem::path> folder(const Environment& env, std::string_view setting, REFKNOWNFOLDERID id) {
  if (auto value = env.get(setting); value && !value->empty() && path_text_is_absolute(*value)) {
    return path_from_utf8(*value);
  }
  return known_folder(id);
}

}  // namespace

std::optional<std::filesystem::path> WindowsKnownFolders::profile() const {
  return folder(env_, "RAZOZUZ_PROFILE_DIR", FOLDERID_Profile);
}
std::optional<std::filesystem::path> WindowsKnownFolders::local_app_data() const {
  return folder(env_, "RAZOZUZ_LOCAL_APP_DATA_DIR", FOLDERID_LocalAppData);
}
std::optional<std::filesystem::path> WindowsKnownFolders::documents() const {
  return folder(env_, "RAZOZUZ_DOCUMENTS_DIR", FOLDERID_Documents);
}
std::optional<std::filesystem::path> WindowsKnownFolders::downloads() const {
  return folder(env_, "RAZOZUZ_DOWNLOADS_DIR", FOLDERID_Downloads);
}

}  // namespace rz::platform
