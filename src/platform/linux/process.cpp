#include "platform/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <thread>

extern char** environ;

namespace rz::platform {
namespace {

using Clock = std::chrono::steady_clock;
// How often the child, the time-out and the cancel flag are checked.
constexpr auto POLL = std::chrono::milliseconds(20);

// Reads the pipe until its end or until it is told to stop: the first `cap` bytes are kept,
// the rest is dropped so the child never blocks on a full pipe. A descendant that left the
// process group may hold the pipe open for ever, so the reader never blocks on the pipe
// alone: `stop` wakes it through a second pipe.
class OutputReader {
 public:
  explicit OutputReader(std::size_t cap) : cap_(cap) {}
  // Takes over `fd`; answers false (and closes it) when no thread could be started.
  bool start(int fd) {
    fd_ = fd;
    if (pipe2(wake_, O_CLOEXEC) != 0) {
      close(fd_);
      return false;
    }
    try {
      thread_ = std::thread([this] { run(); });
    } catch (...) {
      close(fd_);
      close(wake_[0]);
      close(wake_[1]);
      return false;
    }
    return true;
  }
  ~OutputReader() { stop(); }

  // Whether the pipe reached its end within `limit`.
  bool wait_for(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    return ended_cv_.wait_for(lock, limit, [this] { return ended_; });
  }
  // Stops reading (at once when the pipe is still open) and ends the thread.
  void stop() {
    if (!thread_.joinable()) return;
    char byte = 1;
    while (write(wake_[1], &byte, 1) < 0 && errno == EINTR) {
    }
    thread_.join();
    close(wake_[0]);
    close(wake_[1]);
  }
  std::string take() {
    std::lock_guard lock(mutex_);
    return std::move(kept_);
  }

 private:
  void run() {
    std::string kept;
    char buffer[8192];
    for (;;) {
      pollfd fds[2] = {{fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
      int ready = poll(fds, 2, -1);
      if (ready < 0 && errno == EINTR) continue;
      if (ready < 0 || (fds[1].revents & POLLIN)) break;
      ssize_t n = read(fd_, buffer, sizeof buffer);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (n <= 0) break;
      std::size_t room = cap_ - std::min(cap_, kept.size());
      kept.append(buffer, std::min<std::size_t>(room, static_cast<std::size_t>(n)));
    }
    close(fd_);
    std::lock_guard lock(mutex_);
    kept_ = std::move(kept);
    ended_ = true;
    ended_cv_.notify_all();
  }

  std::size_t cap_;
  int fd_ = -1;
  int wake_[2] = {-1, -1};
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable ended_cv_;
  bool ended_ = false;
  std::string kept_;
};

// Whether the child has ended, without reaping it: while it is an unreaped zombie its id
// cannot be given to another process, so killing its group by that id stays safe.
enum class ChildState { Running, Ended, Lost };
ChildState poll_child(pid_t pid, siginfo_t& info) {
  for (;;) {
    info = siginfo_t{};
    if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0) {
      return info.si_pid == pid ? ChildState::Ended : ChildState::Running;
    }
    if (errno != EINTR) return ChildState::Lost;
  }
}

int reap(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

void kill_group(pid_t pgid) { kill(-pgid, SIGKILL); }

// NUL-terminated arrays for exec, kept alive with their strings.
struct ExecArrays {
  std::vector<std::string> argv_text;
  std::vector<std::string> env_text;
  std::vector<char*> argv;
  std::vector<char*> envp;

  explicit ExecArrays(const ChildSpec& spec) {
    argv_text.push_back(spec.program.string());
    argv_text.insert(argv_text.end(), spec.args.begin(), spec.args.end());
    for (const auto& [name, value] : spec.env) env_text.push_back(name + "=" + value);
    for (auto& a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env_text) envp.push_back(e.data());
    envp.push_back(nullptr);
  }
};

// The signals as a freshly started program has them (nothing ignored or blocked that this
// program may have set for itself).
void reset_signals(posix_spawnattr_t& attr, short flags) {
  posix_spawnattr_setflags(&attr, static_cast<short>(flags | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF));
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
}

// What the child of `run_captured` does between fork and exec; only async-signal-safe calls.
// It joins a group of its own, asks to be killed when the thread that forked it ends (that
// thread waits for it until it is reaped, so this happens when the program ends, even by
// SIGKILL), and gives up when the program ended before it could ask. A failure is reported
// through `report` as errno.
struct ChildStart {
  const char* program;
  char* const* argv;
  char* const* envp;
  const char* cwd;  // or null
  bool inherit_stderr;
  int out;     // the pipe's end that becomes standard output
  int report;  // closed on exec
  pid_t parent;
};

[[noreturn]] void exec_child(const ChildStart& start) {
  auto fail = [&start] {
    int error = errno;
    while (write(start.report, &error, sizeof error) < 0 && errno == EINTR) {
    }
    _exit(127);
  };
  setpgid(0, 0);
  if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) fail();
  if (getppid() != start.parent) _exit(127);
  // The signals as a freshly started program has them (nothing ignored or blocked that this
  // program may have set for itself).
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  for (int sig = 1; sig < NSIG; ++sig) {
    if (sig != SIGKILL && sig != SIGSTOP) sigaction(sig, &default_action, nullptr);
  }
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  // Both sources move above the standard descriptors first, so none is overwritten before use.
  int out = fcntl(start.out, F_DUPFD_CLOEXEC, 3);
  int opened = open("/dev/null", O_RDWR);
  if (out < 0 || opened < 0) fail();
  int null_fd = fcntl(opened, F_DUPFD_CLOEXEC, 3);
  if (null_fd < 0) fail();
  if (opened > 2) close(opened);
  if (dup2(null_fd, 0) < 0 || dup2(out, 1) < 0) fail();
  if (!start.inherit_stderr && dup2(null_fd, 2) < 0) fail();
  if (start.cwd && chdir(start.cwd) != 0) fail();
  execve(start.program, start.argv, start.envp);
  fail();
  _exit(127);
}

// Starts the child with standard output into `out`; its id, or -1 when it could not be
// started (nothing is left running then). posix_spawn cannot ask for the parent-death signal,
// hence the fork.
pid_t start_child(const ChildSpec& spec, ExecArrays& exec, int out) {
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return -1;
  ChildStart start{exec.argv_text[0].c_str(), exec.argv.data(), exec.envp.data(),
                   spec.cwd ? spec.cwd->c_str() : nullptr, spec.inherit_stderr, out, report[1], getpid()};
  pid_t pid = fork();
  if (pid == 0) exec_child(start);
  close(report[1]);
  if (pid < 0) {
    close(report[0]);
    return -1;
  }
  int error = 0;
  ssize_t n = 0;
  while ((n = read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
  }
  close(report[0]);
  if (n != 0) {
    reap(pid);
    return -1;
  }
  return pid;
}

// The whole content of a small file of /proc or /sys; absent with errno set on failure.
std::optional<std::string> read_proc_file(const char* path) {
  int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return std::nullopt;
  std::string text;
  char buffer[4096];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int error = errno;
      close(fd);
      errno = error;
      return std::nullopt;
    }
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
    if (text.size() > 65536) break;
  }
  close(fd);
  return text;
}

// This boot of the machine: process start times count from it.
std::string boot_id() {
  auto text = read_proc_file("/proc/sys/kernel/random/boot_id");
  if (!text) return "";
  while (!text->empty() && (text->back() == '\n' || text->back() == ' ')) text->pop_back();
  return text->find('/') == std::string::npos ? *text : "";
}

struct ProcStat {
  char state = '?';
  std::string start_ticks;
};

// The state and start time (clock ticks since boot) of /proc/PID/stat; absent with errno set.
std::optional<ProcStat> proc_stat(std::uint64_t pid) {
  std::string path = "/proc/" + std::to_string(pid) + "/stat";
  auto text = read_proc_file(path.c_str());
  if (!text) return std::nullopt;
  // The command name in parentheses may hold anything; the fields follow its last ')'.
  auto close_paren = text->rfind(')');
  ProcStat stat;
  if (close_paren == std::string::npos) return stat;
  std::vector<std::string> fields;
  std::size_t at = close_paren + 1;
  while (at < text->size()) {
    while (at < text->size() && (*text)[at] == ' ') ++at;
    std::size_t end = text->find(' ', at);
    if (end == std::string::npos) end = text->size();
    if (end > at) fields.push_back(text->substr(at, end - at));
    at = end;
  }
  // fields[0] is the third field of the line (the state), fields[19] the 22nd (the start).
  if (!fields.empty() && !fields[0].empty()) stat.state = fields[0][0];
  if (fields.size() > 19) stat.start_ticks = fields[19];
  return stat;
}

}  // namespace

Captured run_captured(const ChildSpec& spec, const CaptureLimits& limits, const std::atomic<bool>& cancel) {
  Captured result;
  int out_pipe[2];
  if (pipe2(out_pipe, O_CLOEXEC) != 0) return result;

  ExecArrays exec(spec);
  pid_t pid = start_child(spec, exec, out_pipe[1]);
  close(out_pipe[1]);
  if (pid < 0) {
    close(out_pipe[0]);
    return result;
  }

  // The reader runs apart so a chatty child never blocks; the group is killed before the
  // child is reaped, on every road that kills it.
  OutputReader reader(limits.output_cap);
  if (!reader.start(out_pipe[0])) {
    kill_group(pid);
    reap(pid);
    result.end = Captured::End::NoReader;
    return result;
  }

  const auto deadline = Clock::now() + limits.timeout;
  siginfo_t ended{};
  for (;;) {
    ChildState state = poll_child(pid, ended);
    if (state == ChildState::Ended) break;
    if (state == ChildState::Lost) {
      kill_group(pid);
      reader.stop();
      result.end = Captured::End::Lost;
      return result;
    }
    if (cancel.load()) {
      result.end = Captured::End::Cancelled;
    } else if (Clock::now() >= deadline) {
      result.end = Captured::End::TimedOut;
    }
    if (result.end != Captured::End::NotStarted) {
      kill_group(pid);
      reap(pid);
      reader.stop();
      return result;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    std::this_thread::sleep_for(std::min<std::chrono::milliseconds>(POLL, std::max(left, std::chrono::milliseconds(1))));
  }

  // The child has ended but is not reaped yet: its group id is still its own. A descendant
  // may still hold the pipe: after a failure the group is ended at once (unless its output is
  // wanted), otherwise once the output has had its grace to reach its end.
  bool success = ended.si_code == CLD_EXITED && ended.si_status == 0;
  bool finished_output = true;
  if (success || limits.keep_output_on_failure) finished_output = reader.wait_for(limits.output_grace);
  if ((!success && !limits.keep_output_on_failure) || !finished_output) kill_group(pid);
  int status = reap(pid);
  reader.stop();
  result.end = Captured::End::Exited;
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.output_complete = finished_output;
  result.output = reader.take();
  return result;
}

bool spawn_detached(const ChildSpec& spec) {
  ExecArrays exec(spec);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (spec.cwd) posix_spawn_file_actions_addchdir_np(&actions, spec.cwd->c_str());
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  reset_signals(attr, POSIX_SPAWN_SETSID);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, exec.argv_text[0].c_str(), &actions, &attr, exec.argv.data(), exec.envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) return false;
  // It lives on its own; reap it whenever it ends.
  std::thread([pid] {
    int status = 0;
    waitpid(pid, &status, 0);
  }).detach();
  return true;
}

std::map<std::string, std::string> environment_variables() {
  std::map<std::string, std::string> vars;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    auto eq = entry.find('=');
    if (eq == std::string::npos) continue;
    vars[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  return vars;
}

void set_environment_variable(const std::string& name, const std::optional<std::string>& value) {
  if (value) setenv(name.c_str(), value->c_str(), 1);
  else unsetenv(name.c_str());
}

std::vector<std::string> program_arguments(int argc, char** argv) { return {argv, argv + argc}; }

void use_binary_standard_streams() {}

bool is_executable(const std::filesystem::path& file) { return access(file.c_str(), X_OK) == 0; }

ProcessIdentity current_process() {
  ProcessIdentity self{static_cast<std::uint64_t>(getpid()), ""};
  std::string boot = boot_id();
  auto stat = proc_stat(self.pid);
  if (!boot.empty() && stat && !stat->start_ticks.empty()) self.start = boot + "/" + stat->start_ticks;
  return self;
}

Liveness process_liveness(const ProcessIdentity& process) {
  auto slash = process.start.find('/');
  if (process.pid == 0 || slash == std::string::npos) return Liveness::Unknown;
  std::string boot = boot_id();
  if (boot.empty()) return Liveness::Unknown;
  // Started in an earlier boot of the machine: long gone.
  if (process.start.compare(0, slash, boot) != 0) return Liveness::Gone;
  auto stat = proc_stat(process.pid);
  if (!stat) return errno == ENOENT || errno == ESRCH ? Liveness::Gone : Liveness::Unknown;
  if (stat->start_ticks.empty()) return Liveness::Unknown;
  // Another process now has the id, or it has ended and only waits to be reaped.
  if (stat->start_ticks != process.start.substr(slash + 1)) return Liveness::Gone;
  if (stat->state == 'Z' || stat->state == 'X') return Liveness::Gone;
  return Liveness::Running;
}

}  // namespace rz::platform
