// The locks over groups of the program's data files (the tools' configuration with its backups
// and backup key; the workspace settings and instruction files). One lock keeps its holders
// apart among the threads of this process, and through its lock file in the program's data
// folder among our processes (the window and razozuz-invoke, or two runs of either).
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string_view>

#include "app/messages.h"
#include "core/result.h"
#include "platform/known_folders.h"
#include "platform/secure_fs.h"

namespace rz::app {

// How long a holder waits for another process's holder of the same lock file before giving up.
inline constexpr std::chrono::milliseconds DATA_LOCK_WAIT{15000};

// Which files a lock guards: its lock file's name in <local app data>/cc.razozuz.desktop, and
// what every taker meets once the lock is broken.
struct DataLockKind {
  std::string_view file;
  const char* broken_message;
};

// Configure, restore and the long jobs (whose installs and PATH repairs must not meet a
// configuration half-written by another of our processes).
inline constexpr DataLockKind CONFIG_FILES{"config.lock", RESTART_AND_RETRY_MESSAGE};
inline constexpr DataLockKind WORKSPACE_FILES{"workspace.lock", INTERRUPTED_MESSAGE};

class DataLock {
 public:
  // Holds the lock until it goes out of scope; it may move to another thread. A holder that
  // ends by an exception breaks the lock for the rest of the process: what it left on disk is
  // unknown, so nothing may build on it, and every later taker answers the broken message.
  class Guard {
   public:
    Guard(Guard&& other) noexcept = default;
    Guard& operator=(Guard&&) = delete;
    ~Guard();

    // Holds the lock file as well, against our other processes: waits up to `wait` while
    // another holds it and then answers BUSY_MESSAGE; a lock file that cannot be made (no
    // usable data folder) answers `failure_message`.
    Status across_processes(platform::SecureFs& fs, const platform::KnownFolders& folders,
                            std::string_view failure_message, std::chrono::milliseconds wait = DATA_LOCK_WAIT);

   private:
    friend class DataLock;
    explicit Guard(DataLock& lock) : lock_(&lock), exceptions_(std::uncaught_exceptions()) {}

    DataLock* lock_;
    std::unique_lock<std::mutex> held_;         // this process's hold (none for a long job)
    std::unique_ptr<platform::FileLock> file_;  // the hold against other processes, once taken
    int exceptions_;
  };

  explicit DataLock(DataLockKind kind) : kind_(kind) {}
  DataLock(const DataLock&) = delete;
  DataLock& operator=(const DataLock&) = delete;

  // Waits for another thread of this process that holds the lock (its work is short and
  // local); a broken lock answers its message at once.
  Result<Guard> take();

  // The lock file alone, tried without waiting: for the long jobs, which the job permit already
  // keeps apart within this process. BUSY_MESSAGE while another process holds it; when the
  // lock file cannot be made the guard holds nothing and the job goes on.
  Result<Guard> try_across_processes(platform::SecureFs& fs, const platform::KnownFolders& folders);

  bool broken() const { return broken_.load(std::memory_order_acquire); }

 private:
  DataLockKind kind_;
  std::mutex mutex_;
  std::atomic<bool> broken_{false};
};

// The process's locks, shared by every operation on their files.
DataLock& config_lock();
DataLock& workspace_lock();

}  // namespace rz::app
