#include "app/data_lock.h"

#include <expected>
#include <string>

#include "app/endpoints.h"
#include "platform/path_text.h"

namespace rz::app {
namespace {

enum class FileLockFailure { Busy, Unusable };

// The lock file `name` in the program's data folder, held while the handle lives.
std::expected<std::unique_ptr<platform::FileLock>, FileLockFailure> lock_data_file(
    platform::SecureFs& fs, const platform::KnownFolders& folders, std::string_view name,
    std::chrono::milliseconds wait) {
  auto data = folders.local_app_data();
  if (!data || !platform::path_is_absolute(*data)) return std::unexpected(FileLockFailure::Unusable);
  auto held = fs.lock_file(*data / APPLICATION_ID / std::string(name), wait);
  if (held) return std::move(*held);
  if (held.error().kind == platform::FsErrorKind::Busy) return std::unexpected(FileLockFailure::Busy);
  return std::unexpected(FileLockFailure::Unusable);
}

}  // namespace

DataLock::Guard::~Guard() {
  if (held_.owns_lock() && std::uncaught_exceptions() > exceptions_) {
    lock_->broken_.store(true, std::memory_order_release);
  }
}

Status DataLock::Guard::across_processes(platform::SecureFs& fs, const platform::KnownFolders& folders,
                                         std::string_view failure_message, std::chrono::milliseconds wait) {
  auto held = lock_data_file(fs, folders, lock_->kind_.file, wait);
  if (!held) return fail(held.error() == FileLockFailure::Busy ? BUSY_MESSAGE : std::string(failure_message));
  file_ = std::move(*held);
  return ok();
}

Result<DataLock::Guard> DataLock::take() {
  Guard guard(*this);
  guard.held_ = std::unique_lock(mutex_);
  if (broken()) return fail(kind_.broken_message);
  return guard;
}

Result<DataLock::Guard> DataLock::try_across_processes(platform::SecureFs& fs, const platform::KnownFolders& folders) {
  Guard guard(*this);
  auto held = lock_data_file(fs, folders, kind_.file, std::chrono::milliseconds(0));
  if (!held && held.error() == FileLockFailure::Busy) return fail(BUSY_MESSAGE);
  if (held) guard.file_ = std::move(*held);
  return guard;
}

DataLock& config_lock() {
  static DataLock lock(CONFIG_FILES);
  return lock;
}

DataLock& workspace_lock() {
  static DataLock lock(WORKSPACE_FILES);
  return lock;
}

}  // namespace rz::app
