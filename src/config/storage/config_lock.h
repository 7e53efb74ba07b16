// The one lock over the three tools' configuration files, their backups and the backup key.
// Once an operation holding it has ended by an exception, the lock stays broken for the rest of
// the process: what that operation left on disk is unknown, so nothing may build on it.
#pragma once

#include <atomic>
#include <mutex>
#include <string_view>
#include <type_traits>

#include "core/result.h"

namespace rz::config {

inline constexpr std::string_view BROKEN_LOCK_MESSAGE = "请重启 Razozuz 再试";

class ConfigLock {
 public:
  // Runs `operation` (which answers a Result) under the lock, waiting for it. A broken lock
  // answers its message without running anything; an exception escaping `operation` breaks the
  // lock and goes on unwinding.
  template <class F, class R = std::invoke_result_t<F&>>
  R run(F&& operation) {
    std::lock_guard guard(mutex_);
    if (broken_.load()) return fail(std::string(BROKEN_LOCK_MESSAGE));
    try {
      return operation();
    } catch (...) {
      broken_.store(true);
      throw;
    }
  }

  bool broken() const { return broken_.load(); }

 private:
  std::mutex mutex_;
  std::atomic<bool> broken_{false};
};

// The process's lock, shared by every configuration operation of every tool.
ConfigLock& config_lock();

}  // namespace rz::config
