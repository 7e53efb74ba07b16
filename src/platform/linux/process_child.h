// Starting, watching and ending a child of the Linux process runner (internal to it). The
// runner's direct child is a keeper: it makes a process group of its own, starts the program in
// it and reports the program's wait status through a pipe. The keeper stays until the runner
// lets it go or the group is ended, and when this program dies first (killed outright too) it
// ends the whole group, so nothing the program started outlives it. While the keeper lives its
// id names the group, so killing the group by that id stays safe.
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
  pid_t keeper = -1;  // also the id of the group; -1 when nothing could be started
  int report = -1;    // read end of the pipe that carries the program's wait status
};

// Starts the keeper and, through it, the program with standard output into `out`. When the
// program could not be started nothing is left running and `keeper` is -1.
StartedChild start_child(const ChildSpec& spec, ExecArrays& exec, int out);

enum class ChildState { Running, Ended, Lost };
// Waits at most `wait` for the keeper's report: Ended with the program's wait status in
// `status`, Lost when the keeper went without one.
ChildState wait_report(int report, std::chrono::milliseconds wait, int& status);

// Waits for the ended keeper and frees its id (and with it the group's).
void reap(pid_t pid);

// Kills every process of the group, the keeper included.
void kill_group(pid_t pgid);

// Lets the keeper go without touching the rest of its group, and reaps it.
void release_keeper(pid_t keeper);

}  // namespace rz::platform::posix
