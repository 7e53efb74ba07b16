#include "platform/linux/script_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>

extern char** environ;

namespace rz::platform {
namespace {

using SteadyClock = std::chrono::steady_clock;
constexpr std::size_t OUTPUT_KEPT = 262144;

std::vector<std::string> environment_with(const std::map<std::string, std::string>& extra) {
  std::map<std::string, std::string> vars;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    auto eq = entry.find('=');
    if (eq != std::string::npos) vars[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  for (const auto& [name, value] : extra) vars[name] = value;
  std::vector<std::string> out;
  for (const auto& [name, value] : vars) out.push_back(name + "=" + value);
  return out;
}

int wait_status_code(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

// Starts the script in a process group of its own with standard output into `out`, input and
// errors on /dev/null; its id, or -1 when it could not be started.
pid_t spawn_script(const ScriptCommand& command, int out) {
  std::vector<std::string> env_text = environment_with(command.env);
  std::vector<char*> envp;
  for (auto& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string program = command.program.string();
  std::vector<std::string> argv_text{program};
  argv_text.insert(argv_text.end(), command.args.begin(), command.args.end());
  std::vector<char*> argv;
  for (auto& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out, 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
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
  return rc == 0 ? pid : -1;
}

// Reads `fd` into `output` until the child has ended and the pipe is drained, or the deadline;
// true when the deadline came first. A descendant that keeps the pipe open is not waited for
// beyond a short grace after the child ended. The child is left unreaped.
bool read_until_end(pid_t pid, int fd, std::chrono::milliseconds timeout, std::string& output) {
  const auto deadline = SteadyClock::now() + timeout;
  std::optional<SteadyClock::time_point> ended_at;
  bool pipe_open = true;
  char buffer[8192];
  for (;;) {
    if (!ended_at) {
      siginfo_t info{};
      // WNOWAIT: the child stays unreaped, so its process group id cannot be reused before the
      // group is killed.
      if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid) {
        ended_at = SteadyClock::now();
      }
    }
    auto now = SteadyClock::now();
    if (ended_at && (!pipe_open || now - *ended_at > std::chrono::milliseconds(500))) return false;
    if (now >= deadline) return !ended_at;
    if (!pipe_open) {
      usleep(5000);
      continue;
    }
    pollfd poll_fd{fd, POLLIN, 0};
    int ready = poll(&poll_fd, 1, 20);
    if (ready <= 0) continue;
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) {
      pipe_open = false;
      continue;
    }
    std::size_t room = OUTPUT_KEPT - std::min(OUTPUT_KEPT, output.size());
    output.append(buffer, std::min<std::size_t>(room, static_cast<std::size_t>(n)));
  }
}

}  // namespace

ScriptRun PosixScriptRunner::run(const ScriptCommand& command, std::chrono::milliseconds timeout) {
  ScriptRun result;
  int out_pipe[2];
  if (pipe2(out_pipe, O_CLOEXEC) != 0) return result;
  pid_t pid = spawn_script(command, out_pipe[1]);
  close(out_pipe[1]);
  if (pid < 0) {
    close(out_pipe[0]);
    return result;
  }

  const bool timed_out = read_until_end(pid, out_pipe[0], timeout, result.output);
  close(out_pipe[0]);
  // The child and whatever it left running in its group end here.
  kill(-pid, SIGKILL);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (timed_out) {
    result.ending = ScriptRun::Ending::TimedOut;
    return result;
  }
  result.ending = ScriptRun::Ending::Exited;
  result.exit_code = wait_status_code(status);
  return result;
}

}  // namespace rz::platform
