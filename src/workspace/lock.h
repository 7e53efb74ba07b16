// The one lock over workspace.json and the instruction files, held from the settings read to
// the last write or undo. Work that ends by an exception while holding it breaks it for the
// rest of the process: the files may be half-way, so every later taker is turned away.
#pragma once

#include <atomic>
#include <exception>
#include <mutex>

#include "core/result.h"

namespace rz::workspace {

class WorkspaceLock {
 public:
  class Guard {
   public:
    Guard(Guard&& other) noexcept = default;
    Guard& operator=(Guard&&) = delete;
    ~Guard();

   private:
    friend class WorkspaceLock;
    Guard(WorkspaceLock& lock, std::unique_lock<std::mutex> held)
        : lock_(&lock), held_(std::move(held)), exceptions_(std::uncaught_exceptions()) {}
    WorkspaceLock* lock_;
    std::unique_lock<std::mutex> held_;
    int exceptions_;
  };

  // Waits for the lock; "操作被中断，请重新检测。" at once when it is broken.
  Result<Guard> take();
  bool broken() const { return broken_.load(std::memory_order_acquire); }

 private:
  std::mutex mutex_;
  std::atomic<bool> broken_{false};
};

// The process-wide workspace lock.
extern WorkspaceLock WORKSPACE_LOCK;

}  // namespace rz::workspace
