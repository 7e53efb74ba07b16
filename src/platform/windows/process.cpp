#include "platform/process.h"

#include <windows.h>
#include <shellapi.h>

#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <thread>

#include "platform/windows/wide.h"

namespace rz::platform {
namespace {

using Clock = std::chrono::steady_clock;
// How often the child, its output, the time-out and the cancel flag are checked.
constexpr auto POLL = std::chrono::milliseconds(10);

struct Handle {
  HANDLE h = nullptr;
  Handle() = default;
  explicit Handle(HANDLE value) : h(value) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() { reset(); }
  void reset() {
    if (h && h != INVALID_HANDLE_VALUE) CloseHandle(h);
    h = nullptr;
  }
};

// One argument as the C runtime's parser reads it back: quoted when needed, backslashes
// doubled only before a quote.
void append_argument(std::wstring& line, const std::wstring& arg) {
  if (!line.empty()) line += L' ';
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    line += arg;
    return;
  }
  line += L'"';
  std::size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"') line.append(backslashes * 2 + 1, L'\\');
    else line.append(backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  line.append(backslashes * 2, L'\\');
  line += L'"';
}

std::wstring command_line(const ChildSpec& spec) {
  std::wstring line;
  append_argument(line, spec.program.wstring());
  for (const auto& arg : spec.args) append_argument(line, win::widen(arg));
  return line;
}

// The environment block: "NAME=value" entries sorted by name without regard to case.
std::wstring environment_block(const std::map<std::string, std::string>& env) {
  std::vector<std::pair<std::wstring, std::wstring>> entries;
  for (const auto& [name, value] : env) entries.emplace_back(win::widen(name), win::widen(value));
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
    return CompareStringOrdinal(a.first.c_str(), -1, b.first.c_str(), -1, TRUE) == CSTR_LESS_THAN;
  });
  std::wstring block;
  for (const auto& [name, value] : entries) block += name + L"=" + value + L'\0';
  if (block.empty()) block += L'\0';
  block += L'\0';
  return block;
}

// Reads what the pipe holds now, without blocking; false once every writer has closed it.
bool drain(HANDLE pipe, std::string& kept, std::size_t cap) {
  for (;;) {
    DWORD available = 0;
    if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr)) return false;
    if (available == 0) return true;
    char buffer[8192];
    DWORD got = 0;
    if (!ReadFile(pipe, buffer, std::min<DWORD>(available, sizeof buffer), &got, nullptr)) return false;
    std::size_t room = cap - std::min(cap, kept.size());
    kept.append(buffer, std::min<std::size_t>(room, got));
  }
}

}  // namespace

Captured run_captured(const ChildSpec& spec, const CaptureLimits& limits, const std::atomic<bool>& cancel) {
  Captured result;
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE read_raw = nullptr, write_raw = nullptr;
  if (!CreatePipe(&read_raw, &write_raw, &inheritable, 0)) return result;
  Handle out_read(read_raw), out_write(write_raw);
  SetHandleInformation(out_read.h, HANDLE_FLAG_INHERIT, 0);
  Handle null_in(CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable, OPEN_EXISTING, 0,
                             nullptr));
  Handle null_err;
  HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  if (!spec.inherit_stderr || !err || err == INVALID_HANDLE_VALUE) {
    null_err.h = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable, OPEN_EXISTING,
                             0, nullptr);
    err = null_err.h;
  } else {
    SetHandleInformation(err, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  }
  if (null_in.h == INVALID_HANDLE_VALUE || err == INVALID_HANDLE_VALUE) return result;

  // The job ends the whole tree (what "taskkill /F /T" would do) and, since its handle is
  // closed with this program, every child dies with it too.
  Handle job(CreateJobObjectW(nullptr, nullptr));
  if (!job.h) return result;
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits_info{};
  limits_info.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  SetInformationJobObject(job.h, JobObjectExtendedLimitInformation, &limits_info, sizeof limits_info);

  // Only the three standard handles are inherited.
  HANDLE inherited[3] = {null_in.h, out_write.h, err};
  SIZE_T attr_size = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &attr_size);
  std::string attr_buffer(attr_size, '\0');
  auto* attrs = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attr_buffer.data());
  if (!InitializeProcThreadAttributeList(attrs, 1, 0, &attr_size)) return result;
  UpdateProcThreadAttribute(attrs, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                            (err == out_write.h ? 2 : 3) * sizeof(HANDLE), nullptr, nullptr);

  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = null_in.h;
  startup.StartupInfo.hStdOutput = out_write.h;
  startup.StartupInfo.hStdError = err;
  startup.lpAttributeList = attrs;
  std::wstring line = command_line(spec);
  std::wstring env = environment_block(spec.env);
  std::wstring program = spec.program.wstring();
  std::wstring cwd = spec.cwd ? spec.cwd->wstring() : std::wstring();
  PROCESS_INFORMATION info{};
  BOOL started = CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE,
                                CREATE_NO_WINDOW | CREATE_SUSPENDED | CREATE_UNICODE_ENVIRONMENT |
                                    EXTENDED_STARTUPINFO_PRESENT,
                                env.data(), spec.cwd ? cwd.c_str() : nullptr, &startup.StartupInfo, &info);
  DeleteProcThreadAttributeList(attrs);
  out_write.reset();
  if (!started) return result;
  Handle process(info.hProcess), thread(info.hThread);
  if (!AssignProcessToJobObject(job.h, process.h)) {
    TerminateProcess(process.h, 1);
    result.end = Captured::End::NoReader;
    return result;
  }
  ResumeThread(thread.h);

  const auto deadline = Clock::now() + limits.timeout;
  std::string kept;
  bool pipe_open = true;
  for (;;) {
    if (pipe_open) pipe_open = drain(out_read.h, kept, limits.output_cap);
    DWORD wait = WaitForSingleObject(process.h, static_cast<DWORD>(POLL.count()));
    if (wait == WAIT_OBJECT_0) break;
    if (wait == WAIT_FAILED) {
      TerminateJobObject(job.h, 1);
      result.end = Captured::End::Lost;
      return result;
    }
    if (cancel.load()) result.end = Captured::End::Cancelled;
    else if (Clock::now() >= deadline) result.end = Captured::End::TimedOut;
    if (result.end != Captured::End::NotStarted) {
      TerminateJobObject(job.h, 1);
      WaitForSingleObject(process.h, 5000);
      return result;
    }
  }

  DWORD code = 1;
  GetExitCodeProcess(process.h, &code);
  bool success = code == 0;
  bool finished_output = true;
  if (success || limits.keep_output_on_failure) {
    // A descendant may still hold the pipe: give it the grace, then end the tree.
    const auto grace_end = Clock::now() + limits.output_grace;
    while (pipe_open && Clock::now() < grace_end) {
      pipe_open = drain(out_read.h, kept, limits.output_cap);
      if (pipe_open) std::this_thread::sleep_for(POLL);
    }
    finished_output = !pipe_open;
  }
  TerminateJobObject(job.h, 1);
  result.end = Captured::End::Exited;
  result.exit_code = static_cast<int>(code);
  result.output_complete = finished_output;
  result.output = std::move(kept);
  return result;
}

bool spawn_detached(const ChildSpec& spec) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  std::wstring line = command_line(spec);
  std::wstring env = environment_block(spec.env);
  std::wstring program = spec.program.wstring();
  std::wstring cwd = spec.cwd ? spec.cwd->wstring() : std::wstring();
  PROCESS_INFORMATION info{};
  auto start = [&](DWORD extra) {
    return CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE,
                          CREATE_NEW_CONSOLE | CREATE_UNICODE_ENVIRONMENT | extra, env.data(),
                          spec.cwd ? cwd.c_str() : nullptr, &startup, &info);
  };
  // Out of this program's job when it is in one that allows it, so it outlives the program.
  if (!start(CREATE_BREAKAWAY_FROM_JOB) && !start(0)) return false;
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
  return true;
}

void set_environment_variable(const std::string& name, const std::optional<std::string>& value) {
  // Both copies: the system's (wide, inherited by children) and the C runtime's (getenv).
  SetEnvironmentVariableW(win::widen(name).c_str(), value ? win::widen(*value).c_str() : nullptr);
  _putenv_s(name.c_str(), value ? value->c_str() : "");
}

std::vector<std::string> program_arguments(int argc, char** argv) {
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!wide) return {argv, argv + argc};
  std::vector<std::string> args;
  for (int i = 0; i < count; ++i) args.push_back(win::narrow(wide[i]));
  LocalFree(wide);
  return args;
}

void use_binary_standard_streams() {
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

bool is_executable(const std::filesystem::path& file) {
  DWORD attributes = GetFileAttributesW(file.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

namespace {

// When the process was created, in 100 ns units since 1601; empty when it cannot be read.
std::string creation_time(HANDLE process) {
  FILETIME created{}, exited{}, kernel{}, user{};
  if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) return "";
  return std::to_string((static_cast<std::uint64_t>(created.dwHighDateTime) << 32) | created.dwLowDateTime);
}

}  // namespace

ProcessIdentity current_process() {
  return {static_cast<std::uint64_t>(GetCurrentProcessId()), creation_time(GetCurrentProcess())};
}

Liveness process_liveness(const ProcessIdentity& process) {
  if (process.pid == 0 || process.pid > 0xFFFFFFFFu || process.start.empty()) return Liveness::Unknown;
  Handle handle(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(process.pid)));
  if (!handle.h) return GetLastError() == ERROR_INVALID_PARAMETER ? Liveness::Gone : Liveness::Unknown;
  std::string created = creation_time(handle.h);
  if (created.empty()) return Liveness::Unknown;
  if (created != process.start) return Liveness::Gone;  // the id was given to another process
  DWORD code = 0;
  if (!GetExitCodeProcess(handle.h, &code)) return Liveness::Unknown;
  return code == STILL_ACTIVE ? Liveness::Running : Liveness::Gone;
}

}  // namespace rz::platform
