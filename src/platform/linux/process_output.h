// The reader of a child's standard output (internal to the Linux process runner).
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>

namespace rz::platform::posix {

// Reads the pipe until its end or until it is told to stop: the first `cap` bytes are kept,
// the rest is dropped so the child never blocks on a full pipe. A descendant that left the
// process group may hold the pipe open for ever, so the reader never blocks on the pipe
// alone: `stop` wakes it through a second pipe.
class OutputReader {
 public:
  explicit OutputReader(std::size_t cap) : cap_(cap) {}
  // Takes over `fd`; answers false (and closes it) when no thread could be started.
  bool start(int fd) {
    fd_ = fd;
    if (pipe2(wake_, O_CLOEXEC) != 0) {
      close(fd_);
      return false;
    }
    try {
      thread_ = std::thread([this] { run(); });
    } catch (...) {
      close(fd_);
      close(wake_[0]);
      close(wake_[1]);
      return false;
    }
    return true;
  }
  ~OutputReader() { stop(); }

  // Whether the pipe reached its end within `limit`.
  bool wait_for(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    return ended_cv_.wait_for(lock, limit, [this] { return ended_; });
  }
  // Stops reading (at once when the pipe is still open) and ends the thread.
  void stop() {
    if (!thread_.joinable()) return;
    char byte = 1;
    while (write(wake_[1], &byte, 1) < 0 && errno == EINTR) {
    }
    thread_.join();
    close(wake_[0]);
    close(wake_[1]);
  }
  std::string take() {
    std::lock_guard lock(mutex_);
    return std::move(kept_);
  }

 private:
  void run() {
    std::string kept;
    char buffer[8192];
    for (;;) {
      pollfd fds[2] = {{fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
      int ready = poll(fds, 2, -1);
      if (ready < 0 && errno == EINTR) continue;
      if (ready < 0 || (fds[1].revents & POLLIN)) break;
      ssize_t n = read(fd_, buffer, sizeof buffer);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (n <= 0) break;
      std::size_t room = cap_ - std::min(cap_, kept.size());
      kept.append(buffer, std::min<std::size_t>(room, static_cast<std::size_t>(n)));
    }
    close(fd_);
    std::lock_guard lock(mutex_);
    kept_ = std::move(kept);
    ended_ = true;
    ended_cv_.notify_all();
  }

  std::size_t cap_;
  int fd_ = -1;
  int wake_[2] = {-1, -1};
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable ended_cv_;
  bool ended_ = false;
  std::string kept_;
};

}  // namespace rz::platform::posix
