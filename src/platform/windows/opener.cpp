#include "platform/windows/opener.h"

#include <windows.h>

#include <shellapi.h>

#include "platform/windows/wide.h"

namespace rz::platform {
namespace {

LogResult<void> shell_open(const std::wstring& target) {
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
  info.lpVerb = L"open";
  info.lpFile = target.c_str();
  info.nShow = SW_SHOWNORMAL;
  if (!ShellExecuteExW(&info)) return log_failure("ShellExecuteExW: " + win::error_text(GetLastError()));
  return {};
}

}  // namespace

LogResult<void> ShellOpener::open_url(std::string_view url) { return shell_open(win::widen(url)); }

LogResult<void> ShellOpener::open_path(const std::filesystem::path& path) { return shell_open(path.wstring()); }

}  // namespace rz::platform
