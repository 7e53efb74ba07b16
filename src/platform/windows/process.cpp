#include "platform/process.h"

#include <windows.h>

#include <shellapi.h>

#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <optional>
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

// The child's standard handles: empty input, the write end of the output pipe (whose read end
// stays here) and standard error, this program's own or NUL.
struct StdHandles {
  Handle in, out_read, out_write, null_err;
  HANDLE err = nullptr;
};

bool open_std_handles(const ChildSpec& spec, StdHandles& io) {
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE read_raw = nullptr, write_raw = nullptr;
  if (!CreatePipe(&read_raw, &write_raw, &inheritable, 0)) return false;
  io.out_read.h = read_raw;
  io.out_write.h = write_raw;
  SetHandleInformation(io.out_read.h, HANDLE_FLAG_INHERIT, 0);
  io.in.h =
      CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable, OPEN_EXISTING, 0, nullptr);
  io.err = GetStdHandle(STD_ERROR_HANDLE);
  if (!spec.inherit_stderr || !io.err || io.err == INVALID_HANDLE_VALUE) {
    io.null_err.h =
        CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable, OPEN_EXISTING, 0, nullptr);
    io.err = io.null_err.h;
  } else {
    SetHandleInformation(io.err, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  }
  return io.in.h != INVALID_HANDLE_VALUE && io.err != INVALID_HANDLE_VALUE;
}

// A running child and the job that holds it and everything it starts.
struct Child {
  Handle job, process, thread;
};

// Starts the child suspended, puts it in a job object of its own and lets it run. Nothing once
// it runs; else how the run ended: NotStarted, or NoReader for a child that started but could
// not be put in the job (it is ended).
std::optional<Captured::End> start_child(const ChildSpec& spec, StdHandles& io, Child& child) {
  // The job ends the whole tree (what "taskkill /F /T" would do) and, since its handle is
  // closed with this program, every child dies with it too.
  child.job.h = CreateJobObjectW(nullptr, nullptr);
  if (!child.job.h) return Captured::End::NotStarted;
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits_info{};
  limits_info.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  SetInformationJobObject(child.job.h, JobObjectExtendedLimitInformation, &limits_info, sizeof limits_info);

  // Only the three standard handles are inherited.
  HANDLE inherited[3] = {io.in.h, io.out_write.h, io.err};
  SIZE_T attr_size = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &attr_size);
  std::string attr_buffer(attr_size, '\0');
  auto* attrs = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attr_buffer.data());
  if (!InitializeProcThreadAttributeList(attrs, 1, 0, &attr_size)) return Captured::End::NotStarted;
  UpdateProcThreadAttribute(attrs, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                            (io.err == io.out_write.h ? 2 : 3) * sizeof(HANDLE), nullptr, nullptr);

  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = io.in.h;
  startup.StartupInfo.hStdOutput = io.out_write.h;
  startup.StartupInfo.hStdError = io.err;
  startup.lpAttributeList = attrs;
  std::wstring line = command_line(spec);
  std::wstring env = environment_block(spec.env);
  std::wstring program = spec.program.wstring();
  std::wstring cwd = spec.cwd ? spec.cwd->wstring() : std::wstring();
  PROCESS_INFORMATION info{};
  BOOL started =
      CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE,
                     CREATE_NO_WINDOW | CREATE_SUSPENDED | CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT,
                     env.data(), spec.cwd ? cwd.c_str() : nullptr, &startup.StartupInfo, &info);
  DeleteProcThreadAttributeList(attrs);
  io.out_write.reset();
  if (!started) return Captured::End::NotStarted;
  child.process.h = info.hProcess;
  child.thread.h = info.hThread;
  if (!AssignProcessToJobObject(child.job.h, child.process.h)) {
    TerminateProcess(child.process.h, 1);
    return Captured::End::NoReader;
  }
  ResumeThread(child.thread.h);
  return std::nullopt;
}

// Reads the output while the child runs. Nothing once the child has ended by itself; else how
// the wait ended (cancelled, timed out, lost), with the tree already ended.
std::optional<Captured::End> wait_for_child(const Child& child, HANDLE out, const CaptureLimits& limits,
                                            const std::atomic<bool>& cancel, std::string& kept, bool& pipe_open) {
  const auto deadline = Clock::now() + limits.timeout;
  for (;;) {
    if (pipe_open) pipe_open = drain(out, kept, limits.output_cap);
    DWORD wait = WaitForSingleObject(child.process.h, static_cast<DWORD>(POLL.count()));
    if (wait == WAIT_OBJECT_0) return std::nullopt;
    if (wait == WAIT_FAILED) {
      TerminateJobObject(child.job.h, 1);
      return Captured::End::Lost;
    }
    std::optional<Captured::End> end;
    if (cancel.load()) end = Captured::End::Cancelled;
    else if (Clock::now() >= deadline) end = Captured::End::TimedOut;
    if (end) {
      TerminateJobObject(child.job.h, 1);
      WaitForSingleObject(child.process.h, 5000);
      return end;
    }
  }
}

// The answer of a child that ended by itself: its exit code and the output, read to its end
// within the grace when it succeeded (or when asked); then the rest of the tree is ended.
Captured collect_output(const Child& child, HANDLE out, const CaptureLimits& limits, std::string kept, bool pipe_open) {
  DWORD code = 1;
  GetExitCodeProcess(child.process.h, &code);
  bool success = code == 0;
  bool finished_output = true;
  if (success || limits.keep_output_on_failure) {
    // A descendant may still hold the pipe: give it the grace, then end the tree.
    const auto grace_end = Clock::now() + limits.output_grace;
    while (pipe_open && Clock::now() < grace_end) {
      pipe_open = drain(out, kept, limits.output_cap);
      if (pipe_open) std::this_thread::sleep_for(POLL);
    }
    finished_output = !pipe_open;
  }
  TerminateJobObject(child.job.h, 1);
  Captured result;
  result.end = Captured::End::Exited;
  result.exit_code = static_cast<int>(code);
  result.output_complete = finished_output;
  result.output = std::move(kept);
  return result;
}

}  // namespace

Captured run_captured(const ChildSpec& spec, const CaptureLimits& limits, const std::atomic<bool>& cancel) {
  Captured result;
  StdHandles io;
  if (!open_std_handles(spec, io)) return result;
  Child child;
  if (auto failed = start_child(spec, io, child)) {
    result.end = *failed;
    return result;
  }
  std::string kept;
  bool pipe_open = true;
  if (auto ended = wait_for_child(child, io.out_read.h, limits, cancel, kept, pipe_open)) {
    result.end = *ended;
    return result;
  }
  return collect_output(child, io.out_read.h, limits, std::move(kept), pipe_open);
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
  // Both copies: the C runtime's (getenv, as libcurl reads its proxy settings) and the system's
  // (inherited by children). The runtime's is set from wide text, and the system's last: the
  // narrow _putenv_s would hand the system its value read in the ANSI code page.
  const std::wstring wide_name = win::widen(name);
  const std::wstring wide_value = value ? win::widen(*value) : std::wstring();
  _wputenv_s(wide_name.c_str(), wide_value.c_str());
  SetEnvironmentVariableW(wide_name.c_str(), value ? wide_value.c_str() : nullptr);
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
