// Starting, watching and ending a child of the Linux process runner (internal to it): the
// child is forked into a process group of its own and exec'd; it is watched without being
// reaped, so its group id stays its own until the runner reaps it.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/types.h>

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

// Starts the child with standard output into `out`; its id, or -1 when it could not be
// started (nothing is left running then). posix_spawn cannot ask for the parent-death signal,
// hence the fork.
pid_t start_child(const ChildSpec& spec, ExecArrays& exec, int out);

// Whether the child has ended, without reaping it: while it is an unreaped zombie its id
// cannot be given to another process, so killing its group by that id stays safe.
enum class ChildState { Running, Ended, Lost };
ChildState poll_child(pid_t pid, siginfo_t& info);

// Waits for the ended child and frees its id; its wait status.
int reap(pid_t pid);

// Kills every process of the group.
void kill_group(pid_t pgid);

}  // namespace rz::platform::posix
