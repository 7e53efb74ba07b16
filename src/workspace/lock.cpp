#include "workspace/lock.h"

#include "app/messages.h"

namespace rz::workspace {

WorkspaceLock WORKSPACE_LOCK;

WorkspaceLock::Guard::~Guard() {
  if (held_.owns_lock() && std::uncaught_exceptions() > exceptions_) {
    lock_->broken_.store(true, std::memory_order_release);
  }
}

Result<WorkspaceLock::Guard> WorkspaceLock::take() {
  std::unique_lock held(mutex_);
  if (broken()) return fail(app::INTERRUPTED_MESSAGE);
  return Guard(*this, std::move(held));
}

}  // namespace rz::workspace
