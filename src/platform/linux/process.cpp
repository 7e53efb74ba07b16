// The process runner: a child is started (platform/linux/process_child.h), waited for while
// the cancel flag and the time-out are watched, and its output collected
// (platform/linux/process_output.h).
#include "platform/process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <thread>

#include "platform/linux/process_child.h"
#include "platform/linux/process_output.h"

extern char** environ;

namespace rz::platform {
namespace {

using namespace posix;

using Clock = std::chrono::steady_clock;
// How often the child, the time-out and the cancel flag are checked.
constexpr auto POLL = std::chrono::milliseconds(20);

// Waits until the program has ended (answers NotStarted, with its wait status) or the wait is
// given up: then the group is ended, the reader stopped, and the answer says why.
Captured::End wait_child(const StartedChild& child, OutputReader& reader, const CaptureLimits& limits,
                         const std::atomic<bool>& cancel, int& status) {
  const auto deadline = Clock::now() + limits.timeout;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    ChildState state = wait_report(child.report, std::clamp(left, std::chrono::milliseconds(1), POLL), status);
    if (state == ChildState::Ended) return Captured::End::NotStarted;
    Captured::End end = Captured::End::NotStarted;
    if (state == ChildState::Lost) {
      end = Captured::End::Lost;
    } else if (cancel.load()) {
      end = Captured::End::Cancelled;
    } else if (Clock::now() >= deadline) {
      end = Captured::End::TimedOut;
    }
    if (end != Captured::End::NotStarted) {
      end_group(child.keeper);
      reader.stop();
      return end;
    }
  }
}

// The program has ended; its keeper has not reaped it, so the group's id stays ours. A
// descendant may still hold the pipe: after a failure the group is ended at once (unless its
// output is wanted), otherwise once the output has had its grace to reach its end.
Captured collect(pid_t keeper, OutputReader& reader, const CaptureLimits& limits, int status) {
  Captured result;
  bool success = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  bool finished_output = true;
  if (success || limits.keep_output_on_failure) finished_output = reader.wait_for(limits.output_grace);
  if ((!success && !limits.keep_output_on_failure) || !finished_output) {
    end_group(keeper);
  } else {
    release_keeper(keeper);
  }
  reader.stop();
  result.end = Captured::End::Exited;
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.output_complete = finished_output;
  result.output = reader.take();
  return result;
}

}  // namespace

Captured run_captured(const ChildSpec& spec, const CaptureLimits& limits, const std::atomic<bool>& cancel) {
  Captured result;
  int out_pipe[2];
  if (pipe2(out_pipe, O_CLOEXEC) != 0) return result;

  ExecArrays exec(spec);
  StartedChild child = start_child(spec, exec, out_pipe[1]);
  close(out_pipe[1]);
  if (child.keeper < 0) {
    close(out_pipe[0]);
    return result;
  }
  struct CloseReport {
    int fd;
    ~CloseReport() { close(fd); }
  } close_report{child.report};

  // The reader runs apart so a chatty child never blocks; the group is killed before the
  // keeper is reaped, on every road that kills it.
  OutputReader reader(limits.output_cap);
  if (!reader.start(out_pipe[0])) {
    end_group(child.keeper);
    result.end = Captured::End::NoReader;
    return result;
  }

  int status = 0;
  result.end = wait_child(child, reader, limits, cancel, status);
  if (result.end != Captured::End::NotStarted) return result;
  return collect(child.keeper, reader, limits, status);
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
