// Child processes: started with arguments (never through a shell), in a group of their own so
// that everything they start can be ended with them, their standard output read through a
// pipe with a cap, and the whole group ended on a time-out or a cancel. A captured child, and
// whatever it started in its group, dies with this program, however the program ends.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace rz::platform {

struct ChildSpec {
  std::filesystem::path program;
  std::vector<std::string> args;           // after the program's own name
  std::map<std::string, std::string> env;  // the child's whole environment
  std::optional<std::filesystem::path> cwd;
  bool inherit_stderr = false;  // otherwise standard error is discarded; standard input is always empty
};

struct CaptureLimits {
  std::chrono::milliseconds timeout;
  std::size_t output_cap;  // bytes of standard output kept; the rest is read and dropped
  // How long the output may take to reach its end once the child has ended (a descendant may
  // hold the pipe); after that the group is ended.
  std::chrono::milliseconds output_grace;
  // Whether the output of a child that failed is still read to its end (within the grace)
  // instead of ending the group at once.
  bool keep_output_on_failure = false;
};

struct Captured {
  enum class End {
    Exited,      // the child ended by itself; see `exit_code`
    NotStarted,  // no pipe or no process could be made
    NoReader,    // the child started but its output could not be read; it was ended
    Cancelled,   // the cancel flag was set; the group was ended
    TimedOut,    // the time-out passed; the group was ended
    Lost,        // the child could no longer be watched; the group was ended
  };
  End end = End::NotStarted;
  int exit_code = -1;            // the exit code, or -1 when it was ended by a signal
  bool output_complete = false;  // the output reached its end within the grace
  std::string output;
};

// Runs the child to its end, polling the cancel flag; never throws.
Captured run_captured(const ChildSpec& spec, const CaptureLimits& limits, const std::atomic<bool>& cancel);

// Starts a program that lives on its own (a session of its own, its output where this
// program's goes) and is never waited for; false when it could not be started.
bool spawn_detached(const ChildSpec& spec);

// What tells a running process apart from every other, a later one given the same id included.
struct ProcessIdentity {
  std::uint64_t pid = 0;
  std::string start;  // when it started, in a form of the system's own; empty when unknown
};

// This process.
ProcessIdentity current_process();

enum class Liveness {
  Running,  // a process with this id and this start is running
  Gone,     // no such process runs any more (its id may belong to another now)
  Unknown,  // it could not be told
};
Liveness process_liveness(const ProcessIdentity& process);

// Every variable of this process's environment.
std::map<std::string, std::string> environment_variables();

// Sets (or, with no value, removes) a variable of this process's environment, as the C
// library's getenv and the children started later see it.
void set_environment_variable(const std::string& name, const std::optional<std::string>& value);

// The program's own arguments as UTF-8, its name first (Windows hands `main` the ANSI code
// page's form; the wide command line is read instead).
std::vector<std::string> program_arguments(int argc, char** argv);

// Makes standard input and output carry bytes as they are (Windows would otherwise turn "\n"
// into "\r\n"); nothing to do on Linux.
void use_binary_standard_streams();

// Whether the file may be run as a program by this user.
bool is_executable(const std::filesystem::path& file);

}  // namespace rz::platform
