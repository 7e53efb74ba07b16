#include "platform/linux/process_child.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

namespace rz::platform::posix {
namespace {

// Waits for the ended child and frees its id.
void reap(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

void end_group(pid_t keeper) {
  kill(keeper, SIGTERM);
  const timespec pause{0, 5000000};
  int status = 0;
  for (int i = 0; i < 600; ++i) {
    pid_t ended = waitpid(keeper, &status, WNOHANG);
    if (ended == keeper || (ended < 0 && errno != EINTR)) return;
    nanosleep(&pause, nullptr);
  }
  kill(keeper, SIGKILL);
  reap(keeper);
}

void release_keeper(pid_t keeper) {
  kill(keeper, SIGKILL);
  reap(keeper);
}

ChildState wait_report(int report, std::chrono::milliseconds wait, int& status) {
  pollfd ready{report, POLLIN, 0};
  int polled = poll(&ready, 1, static_cast<int>(wait.count()));
  if (polled == 0 || (polled < 0 && errno == EINTR)) return ChildState::Running;
  if (polled < 0) return ChildState::Lost;
  // Four bytes are written at once, so they are read at once.
  ssize_t n = read(report, &status, sizeof status);
  if (n == static_cast<ssize_t>(sizeof status)) return ChildState::Ended;
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return ChildState::Running;
  return ChildState::Lost;
}

void reset_signals(posix_spawnattr_t& attr, short flags) {
  posix_spawnattr_setflags(&attr, static_cast<short>(flags | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF));
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
}

namespace {

// What the keeper and the program do between fork and exec: only async-signal-safe calls, since
// the program forked from may run other threads. A failure to start is reported through
// `failures` as errno.
struct ChildStart {
  const char* program;
  char* const* argv;
  char* const* envp;
  const char* cwd;  // or null
  bool inherit_stderr;
  int out;       // the pipe's end that becomes standard output
  int failures;  // closed on exec
  int status;    // where the keeper writes the program's wait status
  pid_t parent;
};

[[noreturn]] void fail_start(int failures) {
  int error = errno;
  while (write(failures, &error, sizeof error) < 0 && errno == EINTR) {
  }
  _exit(127);
}

// The program: in a group of its own, killed when the keeper ends however it ends, with the
// signals as a freshly started program has them.
[[noreturn]] void exec_program(const ChildStart& start, pid_t keeper) {
  if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) fail_start(start.failures);
  if (getppid() != keeper) _exit(127);
  setpgid(0, 0);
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
  if (out < 0 || opened < 0) fail_start(start.failures);
  int null_fd = fcntl(opened, F_DUPFD_CLOEXEC, 3);
  if (null_fd < 0) fail_start(start.failures);
  if (opened > 2) close(opened);
  if (dup2(null_fd, 0) < 0 || dup2(out, 1) < 0) fail_start(start.failures);
  if (!start.inherit_stderr && dup2(null_fd, 2) < 0) fail_start(start.failures);
  if (start.cwd && chdir(start.cwd) != 0) fail_start(start.failures);
  execve(start.program, start.argv, start.envp);
  fail_start(start.failures);
}

void close_between(unsigned first, unsigned last) {
  if (first > last) return;
  if (close_range(first, last, 0) == 0) return;
  for (unsigned fd = first; fd <= last && fd < 65536; ++fd) close(static_cast<int>(fd));
}

// The keeper never execs, so it would hold every descriptor the program had open when it was
// forked (another run's output pipe among them, whose reader would then wait for the keeper):
// all but the standard ones and the three it needs are closed.
void keep_only(int a, int b, int c) {
  int keep[3] = {a, b, c};
  for (int i = 0; i < 3; ++i) {
    for (int j = i + 1; j < 3; ++j) {
      if (keep[j] < keep[i]) {
        int t = keep[i];
        keep[i] = keep[j];
        keep[j] = t;
      }
    }
  }
  unsigned from = 3;
  for (int fd : keep) {
    if (fd < 3) continue;
    if (static_cast<unsigned>(fd) > from) close_between(from, static_cast<unsigned>(fd) - 1);
    from = static_cast<unsigned>(fd) + 1;
  }
  close_between(from, ~0U);
}

// The wait status of an ended child, from what waitid says of it.
int wait_status_of(const siginfo_t& info) {
  if (info.si_code == CLD_EXITED) return W_EXITCODE(info.si_status & 0xff, 0);
  return W_EXITCODE(0, info.si_status & 0x7f) | (info.si_code == CLD_DUMPED ? WCOREFLAG : 0);
}

// Reports the program's end, and ends the program's group when this program is gone (the
// parent-death signal, or a parent id that changed) or the runner asks for it. An ended program
// is reaped only on the way out, after the group is ended: until then its id, which is the
// group's, cannot go to another process, so the kill reaches no one else. The keeper leaves only
// once the program is reaped, so its own end tells the runner the program has ended.
[[noreturn]] void watch(pid_t program, const ChildStart& start, const sigset_t& watched) {
  bool reported = false;
  const timespec tick{0, 200000000};
  for (;;) {
    int sig = sigtimedwait(&watched, nullptr, &tick);
    if (sig == SIGTERM || getppid() != start.parent) {
      kill(-program, SIGKILL);
      int status = 0;
      while (waitpid(program, &status, 0) < 0 && errno == EINTR) {
      }
      _exit(127);
    }
    if (reported) continue;
    siginfo_t info{};
    int waited = waitid(P_PID, static_cast<id_t>(program), &info, WEXITED | WNOHANG | WNOWAIT);
    if (waited == 0 && info.si_pid == program) {
      int status = wait_status_of(info);
      while (write(start.status, &status, sizeof status) < 0 && errno == EINTR) {
      }
      reported = true;
    } else if (waited < 0 && errno != EINTR) {
      close(start.status);  // the runner reads the end of the pipe as a lost child
      reported = true;
    }
  }
}

[[noreturn]] void keep_group(const ChildStart& start) {
  // A group of its own too, so that nothing sent to this program's group (a terminal's Ctrl-C)
  // ends the keeper before it has ended the program's group.
  setpgid(0, 0);
  sigset_t watched;
  sigemptyset(&watched);
  sigaddset(&watched, SIGTERM);
  sigaddset(&watched, SIGCHLD);
  sigprocmask(SIG_BLOCK, &watched, nullptr);
  // An ignored SIGCHLD would have the kernel reap the program before its status is read.
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  sigaction(SIGCHLD, &default_action, nullptr);
  if (prctl(PR_SET_PDEATHSIG, SIGTERM) != 0) fail_start(start.failures);
  if (getppid() != start.parent) _exit(127);
  keep_only(start.out, start.failures, start.status);
  const pid_t keeper = getpid();
  pid_t program = fork();
  if (program < 0) fail_start(start.failures);
  if (program == 0) exec_program(start, keeper);
  // Set on both sides, so the group exists before either goes on.
  setpgid(program, program);
  close(start.failures);
  close(start.out);
  watch(program, start, watched);
}

}  // namespace

// posix_spawn cannot ask for the parent-death signal, and the keeper runs code of ours after the
// fork, hence fork.
StartedChild start_child(const ChildSpec& spec, ExecArrays& exec, int out) {
  int failures[2], status[2];
  if (pipe2(failures, O_CLOEXEC) != 0) return {};
  if (pipe2(status, O_CLOEXEC) != 0) {
    close(failures[0]);
    close(failures[1]);
    return {};
  }
  ChildStart start{exec.argv_text[0].c_str(),
                   exec.argv.data(),
                   exec.envp.data(),
                   spec.cwd ? spec.cwd->c_str() : nullptr,
                   spec.inherit_stderr,
                   out,
                   failures[1],
                   status[1],
                   getpid()};
  pid_t pid = fork();
  if (pid == 0) keep_group(start);
  close(failures[1]);
  close(status[1]);
  // The end of the failure pipe comes once the program has been exec'd (or nothing started).
  int error = 0;
  ssize_t n = 0;
  if (pid >= 0) {
    while ((n = read(failures[0], &error, sizeof error)) < 0 && errno == EINTR) {
    }
  }
  close(failures[0]);
  if (pid < 0 || n != 0) {
    if (pid >= 0) end_group(pid);
    close(status[0]);
    return {};
  }
  return {pid, status[0]};
}

}  // namespace rz::platform::posix
