#include "cli/runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <future>
#include <memory>
#include <random>
#include <thread>

#include "core/text.h"

extern char** environ;

namespace rz::cli {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto CANCEL_POLL = std::chrono::milliseconds(120);
constexpr auto READER_GRACE = std::chrono::seconds(2);

// Reads the pipe to its end: the first OUTPUT_CAP bytes are kept, the rest is dropped so the
// child never blocks on a full pipe.
std::string read_all(int fd) {
  std::string kept;
  char buffer[8192];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    std::size_t room = OUTPUT_CAP - std::min(OUTPUT_CAP, kept.size());
    kept.append(buffer, std::min<std::size_t>(room, static_cast<std::size_t>(n)));
  }
  close(fd);
  return kept;
}

void kill_group(pid_t pgid) { kill(-pgid, SIGKILL); }

std::vector<std::string> environment_for(const Process& process) {
  std::map<std::string, std::string> vars;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    auto eq = entry.find('=');
    if (eq == std::string::npos) continue;
    vars[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  for (const auto& [name, value] : process.env) vars[name] = value;
  std::vector<std::string> out;
  for (const auto& [name, value] : vars) out.push_back(name + "=" + value);
  return out;
}

}  // namespace

std::string lossy_utf8(std::string_view bytes) {
  std::string out;
  std::size_t i = 0;
  while (i < bytes.size()) {
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    std::size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (len > 0 && i + len <= bytes.size() && is_valid_utf8(bytes.substr(i, len))) {
      out.append(bytes.substr(i, len));
      i += len;
      continue;
    }
    // One replacement per maximal invalid prefix: skip the lead byte and any continuation
    // bytes that cannot start a character.
    out += "\xEF\xBF\xBD";
    ++i;
    while (i < bytes.size() && (static_cast<unsigned char>(bytes[i]) & 0xC0) == 0x80 && len > 1) {
      ++i;
      --len;
    }
  }
  return out;
}

Result<std::string> run_command(const Process& process, std::chrono::milliseconds timeout,
                                const std::atomic<bool>& cancel) {
  if (cancel.load()) return fail(CANCELLED_INSTALL_MESSAGE);

  int out_pipe[2];
  if (pipe2(out_pipe, O_CLOEXEC) != 0) return fail(START_FAILED_MESSAGE);

  std::vector<std::string> env_text = environment_for(process);
  std::vector<char*> envp;
  for (auto& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string program = process.program.string();
  std::vector<std::string> argv_text{program};
  argv_text.insert(argv_text.end(), process.args.begin(), process.args.end());
  std::vector<char*> argv;
  for (auto& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  if (process.cwd) posix_spawn_file_actions_addchdir_np(&actions, process.cwd->c_str());
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  posix_spawnattr_setpgroup(&attr, 0);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  close(out_pipe[1]);
  if (rc != 0) {
    close(out_pipe[0]);
    return fail(START_FAILED_MESSAGE);
  }

  // The reader runs apart so a chatty child never blocks; it ends when every holder of the
  // pipe's write end is gone.
  auto reader = std::async(std::launch::async, [fd = out_pipe[0]] { return read_all(fd); });

  const auto deadline = Clock::now() + timeout;
  std::optional<std::string> stop_message;
  int status = 0;
  for (;;) {
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) {
      kill_group(pid);
      reader.wait();
      return fail(COMMAND_FAILED_MESSAGE);
    }
    if (cancel.load()) {
      stop_message = CANCELLED_INSTALL_MESSAGE;
    } else if (Clock::now() >= deadline) {
      stop_message = TIMEOUT_MESSAGE;
    }
    if (stop_message) {
      kill_group(pid);
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      reader.wait();
      return fail(*stop_message);
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    std::this_thread::sleep_for(std::min<std::chrono::milliseconds>(
        std::chrono::milliseconds(20), std::max(left, std::chrono::milliseconds(1))));
  }

  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    // A descendant may still hold the pipe: end the group so the reader finishes.
    kill_group(pid);
    reader.wait();
    return fail(COMMAND_FAILED_MESSAGE);
  }
  if (reader.wait_for(READER_GRACE) != std::future_status::ready) {
    // The program ended but something it started still writes to (or holds) the output: stop
    // the whole group rather than leave it running.
    kill_group(pid);
    reader.wait();
    return fail(TIMEOUT_MESSAGE);
  }
  return lossy_utf8(reader.get());
}

}  // namespace rz::cli
