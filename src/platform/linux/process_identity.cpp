// Telling processes apart across id reuse: this boot's id plus the start time in /proc.
#include "platform/process.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

namespace rz::platform {
namespace {

// The whole content of a small file of /proc or /sys; absent with errno set on failure.
std::optional<std::string> read_proc_file(const char* path) {
  int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return std::nullopt;
  std::string text;
  char buffer[4096];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int error = errno;
      close(fd);
      errno = error;
      return std::nullopt;
    }
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
    if (text.size() > 65536) break;
  }
  close(fd);
  return text;
}

// This boot of the machine: process start times count from it.
std::string boot_id() {
  auto text = read_proc_file("/proc/sys/kernel/random/boot_id");
  if (!text) return "";
  while (!text->empty() && (text->back() == '\n' || text->back() == ' ')) text->pop_back();
  return text->find('/') == std::string::npos ? *text : "";
}

struct ProcStat {
  char state = '?';
  std::string start_ticks;
};

// The state and start time (clock ticks since boot) of /proc/PID/stat; absent with errno set.
std::optional<ProcStat> proc_stat(std::uint64_t pid) {
  std::string path = "/proc/" + std::to_string(pid) + "/stat";
  auto text = read_proc_file(path.c_str());
  if (!text) return std::nullopt;
  // The command name in parentheses may hold anything; the fields follow its last ')'.
  auto close_paren = text->rfind(')');
  ProcStat stat;
  if (close_paren == std::string::npos) return stat;
  std::vector<std::string> fields;
  std::size_t at = close_paren + 1;
  while (at < text->size()) {
    while (at < text->size() && (*text)[at] == ' ') ++at;
    std::size_t end = text->find(' ', at);
    if (end == std::string::npos) end = text->size();
    if (end > at) fields.push_back(text->substr(at, end - at));
    at = end;
  }
  // fields[0] is the third field of the line (the state), fields[19] the 22nd (the start).
  if (!fields.empty() && !fields[0].empty()) stat.state = fields[0][0];
  if (fields.size() > 19) stat.start_ticks = fields[19];
  return stat;
}

}  // namespace

ProcessIdentity current_process() {
  ProcessIdentity self{static_cast<std::uint64_t>(getpid()), ""};
  std::string boot = boot_id();
  auto stat = proc_stat(self.pid);
  if (!boot.empty() && stat && !stat->start_ticks.empty()) self.start = boot + "/" + stat->start_ticks;
  return self;
}

Liveness process_liveness(const ProcessIdentity& process) {
  auto slash = process.start.find('/');
  if (process.pid == 0 || slash == std::string::npos) return Liveness::Unknown;
  std::string boot = boot_id();
  if (boot.empty()) return Liveness::Unknown;
  // Started in an earlier boot of the machine: long gone.
  if (process.start.compare(0, slash, boot) != 0) return Liveness::Gone;
  auto stat = proc_stat(process.pid);
  if (!stat) return errno == ENOENT || errno == ESRCH ? Liveness::Gone : Liveness::Unknown;
  if (stat->start_ticks.empty()) return Liveness::Unknown;
  // Another process now has the id, or it has ended and only waits to be reaped.
  if (stat->start_ticks != process.start.substr(slash + 1)) return Liveness::Gone;
  if (stat->state == 'Z' || stat->state == 'X') return Liveness::Gone;
  return Liveness::Running;
}

}  // namespace rz::platform
