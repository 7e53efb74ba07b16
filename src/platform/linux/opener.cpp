#include "platform/linux/opener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cstring>
#include <string>
#include <thread>

extern char** environ;

namespace rz::platform {
namespace {

// xdg-open runs detached: a child forks it and exits at once, so nothing is left to reap and
// the caller never waits for the browser.
LogResult<void> run_xdg_open(const std::string& target) {
  if (!target.empty() && target[0] == '-') return log_failure("refused argument starting with '-'");
  std::string program = "xdg-open";
  char* argv[] = {program.data(), const_cast<char*>(target.c_str()), nullptr};
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attr, 0);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, "xdg-open", nullptr, &attr, argv, environ);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) return log_failure(std::string("xdg-open: ") + std::strerror(rc));
  // Reap it in the background so it never lingers as a zombie.
  std::thread([pid] {
    int status = 0;
    waitpid(pid, &status, 0);
  }).detach();
  return {};
}

}  // namespace

LogResult<void> XdgOpener::open_url(std::string_view url) { return run_xdg_open(std::string(url)); }

LogResult<void> XdgOpener::open_path(const std::filesystem::path& path) { return run_xdg_open(path.string()); }

}  // namespace rz::platform
