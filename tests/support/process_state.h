// Linux: whether a process is running, read from /proc. A zombie (ended, waiting for a parent
// that may never reap it) does not count as running. And a program started in the background,
// for a test that stops or kills it on its own time.
#pragma once

#include <spawn.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

extern char** environ;

namespace rz::test {

// Starts `program` with `args` and this process's environment with `env` over it (an empty value
// unsets); its id, or -1. The caller reaps it.
inline pid_t start_in_background(const std::string& program, const std::vector<std::string>& args,
                                 const std::map<std::string, std::string>& env) {
  std::vector<std::string> text;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    if (!env.contains(entry.substr(0, entry.find('=')))) text.push_back(entry);
  }
  for (const auto& [name, value] : env) {
    if (!value.empty()) text.push_back(name + "=" + value);
  }
  std::vector<char*> envp;
  for (auto& t : text) envp.push_back(t.data());
  envp.push_back(nullptr);
  std::vector<std::string> argv_text{program};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
  return pid;
}

inline bool process_running(long pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  auto close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

}  // namespace rz::test
