#include "platform/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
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

}  // namespace

Captured run_captured(const ChildSpec& spec, const CaptureLimits& limits, const std::atomic<bool>& cancel) {
  Captured result;
  int out_pipe[2];
  if (pipe2(out_pipe, O_CLOEXEC) != 0) return result;

  ExecArrays exec(spec);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
  if (!spec.inherit_stderr) posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  if (spec.cwd) posix_spawn_file_actions_addchdir_np(&actions, spec.cwd->c_str());
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  reset_signals(attr, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attr, 0);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, exec.argv_text[0].c_str(), &actions, &attr, exec.argv.data(), exec.envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  close(out_pipe[1]);
  if (rc != 0) {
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

}  // namespace rz::platform
