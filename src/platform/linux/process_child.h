// Starting, watching and ending a child of the Linux process runner (internal to it). The
// runner's direct child is a keeper: it starts the program in a process group of the program's
// own and reports the program's wait status through a pipe. The keeper stays until the runner
// lets it go or asks it to end the group; when this program dies first (killed outright too) it
// ends the group as well, so nothing the program started outlives it. The keeper is the
// program's parent, so an ended group is one whose program the keeper has reaped: once the
// runner has the keeper back, the program is gone.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/process.h"

namespace rz::platform::posix {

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
void reset_signals(posix_spawnattr_t& attr, short flags);

struct StartedChild {
  pid_t keeper = -1;  // -1 when nothing could be started
  int report = -1;    // read end of the pipe that carries the program's wait status
};

// Starts the keeper and, through it, the program with standard output into `out`. When the
// program could not be started nothing is left running and `keeper` is -1.
StartedChild start_child(const ChildSpec& spec, ExecArrays& exec, int out);

enum class ChildState { Running, Ended, Lost };
// Waits at most `wait` for the keeper's report: Ended with the program's wait status in
// `status`, Lost when the keeper went without one.
ChildState wait_report(int report, std::chrono::milliseconds wait, int& status);

// Has the keeper kill the program's group and reap the program, then reaps the keeper: when it
// returns the program has ended, so a caller that goes on to remove what it was writing never
// races its last writes. A keeper that does not end within a few seconds (a program stuck in
// the kernel) is killed itself.
void end_group(pid_t keeper);

// Lets the keeper go without touching the rest of its group, and reaps it.
void release_keeper(pid_t keeper);

}  // namespace rz::platform::posix
