// Linux: whether a process is running, read from /proc. A zombie (ended, waiting for a parent
// that may never reap it) does not count as running.
#pragma once

#include <fstream>
#include <string>

namespace rz::test {

inline bool process_running(long pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  auto close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

}  // namespace rz::test
