#include "platform/windows/environment.h"

#include <windows.h>

#include <map>

#include "platform/process.h"
#include "platform/windows/wide.h"

namespace rz::platform {

std::optional<std::string> ProcessEnvironment::get(std::string_view name) const {
  std::wstring wide_name = win::widen(name);
  SetLastError(0);
  DWORD n = GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0);
  if (n == 0) {
    if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
    return std::string();
  }
  std::wstring value(n, L'\0');
  DWORD got = GetEnvironmentVariableW(wide_name.c_str(), value.data(), n);
  value.resize(got);
  return win::narrow(value);
}

std::map<std::string, std::string> environment_variables() {
  std::map<std::string, std::string> vars;
  wchar_t* block = GetEnvironmentStringsW();
  if (!block) return vars;
  for (const wchar_t* p = block; *p; p += wcslen(p) + 1) {
    std::wstring_view entry(p);
    // Entries such as "=C:=C:\\dir" keep the drive's folder; their name starts with "=".
    auto eq = entry.find(L'=', 1);
    if (eq == std::wstring_view::npos) continue;
    vars[win::narrow(entry.substr(0, eq))] = win::narrow(entry.substr(eq + 1));
  }
  FreeEnvironmentStringsW(block);
  return vars;
}

}  // namespace rz::platform
