// Runs a program of the build (razozuz-invoke, razozuz) and captures what it prints.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace rz::test {

struct RunResult {
  int status = -1;      // exit status, or -1 when it did not exit normally
  std::string out;      // standard output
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

}  // namespace rz::test
