#include "cli/runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <memory>
#include <random>
#include <thread>

#include "core/text.h"

extern char** environ;

namespace rz::cli {
namespace {

using Clock = std::chrono::steady_clock;
// How often the child, the time-out and the cancel flag are checked.
constexpr auto POLL = std::chrono::milliseconds(20);
constexpr auto READER_GRACE = std::chrono::seconds(2);

// Reads the pipe until its end or until it is told to stop: the first OUTPUT_CAP bytes are
// kept, the rest is dropped so the child never blocks on a full pipe. A descendant that left
// the process group may hold the pipe open for ever, so the reader never blocks on the pipe
// alone: `stop` wakes it through a second pipe.
class OutputReader {
 public:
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
      std::size_t room = OUTPUT_CAP - std::min(OUTPUT_CAP, kept.size());
      kept.append(buffer, std::min<std::size_t>(room, static_cast<std::size_t>(n)));
    }
    close(fd_);
    std::lock_guard lock(mutex_);
    kept_ = std::move(kept);
    ended_ = true;
    ended_cv_.notify_all();
  }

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

std::vector<std::string> environment_for(const Process& process) {
  std::map<std::string, std::string> vars;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    auto eq = entry.find('=');
    if (eq == std::string::npos) continue;
    vars[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  for (const auto& [name, value] : process.env) vars[name] = value;
  std::vector<std::string> out;
  for (const auto& [name, value] : vars) out.push_back(name + "=" + value);
  return out;
}

}  // namespace

std::string lossy_utf8(std::string_view bytes) {
  std::string out;
  std::size_t i = 0;
  while (i < bytes.size()) {
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    std::size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (len > 0 && i + len <= bytes.size() && is_valid_utf8(bytes.substr(i, len))) {
      out.append(bytes.substr(i, len));
      i += len;
      continue;
    }
    // One replacement per maximal invalid prefix: skip the lead byte and any continuation
    // bytes that cannot start a character.
    out += "\xEF\xBF\xBD";
    ++i;
    while (i < bytes.size() && (static_cast<unsigned char>(bytes[i]) & 0xC0) == 0x80 && len > 1) {
      ++i;
      --len;
    }
  }
  return out;
}

Result<std::string> run_command(const Process& process, std::chrono::milliseconds timeout,
                                const std::atomic<bool>& cancel) {
  if (cancel.load()) return fail(CANCELLED_INSTALL_MESSAGE);

  int out_pipe[2];
  if (pipe2(out_pipe, O_CLOEXEC) != 0) return fail(START_FAILED_MESSAGE);

  std::vector<std::string> env_text = environment_for(process);
  std::vector<char*> envp;
  for (auto& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string program = process.program.string();
  std::vector<std::string> argv_text{program};
  argv_text.insert(argv_text.end(), process.args.begin(), process.args.end());
  std::vector<char*> argv;
  for (auto& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  if (process.cwd) posix_spawn_file_actions_addchdir_np(&actions, process.cwd->c_str());
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  posix_spawnattr_setpgroup(&attr, 0);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  close(out_pipe[1]);
  if (rc != 0) {
    close(out_pipe[0]);
    return fail(START_FAILED_MESSAGE);
  }

  // The reader runs apart so a chatty child never blocks; the group is killed before the
  // child is reaped, on every road that kills it.
  OutputReader reader;
  if (!reader.start(out_pipe[0])) {
    kill_group(pid);
    reap(pid);
    return fail(NO_OUTPUT_MESSAGE);
  }

  const auto deadline = Clock::now() + timeout;
  siginfo_t ended{};
  for (;;) {
    ChildState state = poll_child(pid, ended);
    if (state == ChildState::Ended) break;
    if (state == ChildState::Lost) {
      kill_group(pid);
      reader.stop();
      return fail(COMMAND_FAILED_MESSAGE);
    }
    const char* stop_message = nullptr;
    if (cancel.load()) {
      stop_message = CANCELLED_INSTALL_MESSAGE;
    } else if (Clock::now() >= deadline) {
      stop_message = TIMEOUT_MESSAGE;
    }
    if (stop_message) {
      kill_group(pid);
      reap(pid);
      reader.stop();
      return fail(stop_message);
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    std::this_thread::sleep_for(std::min<std::chrono::milliseconds>(POLL, std::max(left, std::chrono::milliseconds(1))));
  }

  // The child has ended but is not reaped yet: its group id is still its own.
  bool finished_output = true;
  int status = 0;
  {
    bool success = ended.si_code == CLD_EXITED && ended.si_status == 0;
    // A descendant may still hold the pipe: after a failure the group is ended at once, after
    // a success once the output has had 2 s to reach its end.
    if (success) finished_output = reader.wait_for(READER_GRACE);
    if (!success || !finished_output) kill_group(pid);
    status = reap(pid);
  }
  reader.stop();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return fail(COMMAND_FAILED_MESSAGE);
  if (!finished_output) return fail(TIMEOUT_MESSAGE);
  return lossy_utf8(reader.take());
}

}  // namespace rz::cli
