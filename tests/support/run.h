// Runs a program of the build (razozuz-invoke, razozuz) and captures what it prints.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace rz::test {

struct RunResult {
  int status = -1;  // exit status, or -1 when it did not exit normally
  std::string out;  // standard output
  std::vector<std::string> lines() const;
};

// The build's output folder and the source tree.
std::filesystem::path build_dir();
std::filesystem::path source_dir();
std::filesystem::path invoke_path();

// An environment that gives a program a home of its own below `home`: HOME, and the XDG data,
// config and cache folders inside it; on Windows also the known folders (the profile is `home`,
// local data `home`/data, documents and downloads inside it) and APPDATA, LOCALAPPDATA and
// USERPROFILE to match. Callers add what else they need.
std::map<std::string, std::string> home_env(const std::filesystem::path& home);

// The setting (name and value) that makes `dir` a program's documents folder.
std::pair<std::string, std::string> documents_setting(const std::filesystem::path& dir);

// Runs `program` with `args`, the current environment plus `env` (an empty value unsets), and
// standard input closed. Standard error is passed through to the test's log.
RunResult run(const std::filesystem::path& program, const std::vector<std::string>& args,
              const std::map<std::string, std::string>& env = {});

// Runs `program` as `run` does, asking `kill_now` again and again while it runs; once that
// answers true the program is killed at once, as a user's `kill -9` would (its whole group
// gets SIGKILL; on Windows its job is ended), within the process port's poll of 20 ms. True
// when it was killed, false when it ended first.
bool run_until_killed(const std::filesystem::path& program, const std::vector<std::string>& args,
                      const std::map<std::string, std::string>& env, const std::function<bool()>& kill_now);

}  // namespace rz::test
