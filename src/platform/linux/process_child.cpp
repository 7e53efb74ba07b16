#include "platform/linux/process_child.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace rz::platform::posix {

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

void reset_signals(posix_spawnattr_t& attr, short flags) {
  posix_spawnattr_setflags(&attr, static_cast<short>(flags | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF));
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
}

namespace {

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

}  // namespace

// posix_spawn cannot ask for the parent-death signal, hence the fork.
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

}  // namespace rz::platform::posix
