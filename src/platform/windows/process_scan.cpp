// The running processes: one Toolhelp snapshot, and the session each process runs in.
#include <windows.h>

#include <tlhelp32.h>

#include "platform/windows/desktop_queries.h"
#include "platform/windows/wide.h"

namespace rz::platform {

ProcessList process_snapshot() {
  ProcessList list;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return list;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  if (!Process32FirstW(snapshot, &entry)) {
    CloseHandle(snapshot);
    return list;
  }
  for (;;) {
    ProcessEntry item;
    item.pid = entry.th32ProcessID;
    std::wstring_view field(entry.szExeFile, MAX_PATH);
    std::size_t end = field.find(L'\0');
    if (end != std::wstring_view::npos) item.image_name = win::narrow(field.substr(0, end));
    list.entries.push_back(std::move(item));
    entry = PROCESSENTRY32W{};
    entry.dwSize = sizeof entry;
    if (!Process32NextW(snapshot, &entry)) {
      list.complete = GetLastError() == ERROR_NO_MORE_FILES;
      break;
    }
  }
  CloseHandle(snapshot);
  return list;
}

ProcessList WindowsAppQueries::processes() { return process_snapshot(); }

std::optional<std::uint32_t> WindowsAppQueries::session_of(std::uint32_t pid) {
  DWORD session = 0;
  if (!ProcessIdToSessionId(pid, &session)) return std::nullopt;
  return session;
}

std::optional<std::uint32_t> WindowsAppQueries::current_session() { return session_of(GetCurrentProcessId()); }

}  // namespace rz::platform
