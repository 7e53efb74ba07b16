#include "app/data_lock.h"

#include "app/endpoints.h"
#include "app/messages.h"
#include "platform/path_text.h"

namespace rz::app {

Result<std::unique_ptr<platform::FileLock>> lock_data(platform::SecureFs& fs, const platform::KnownFolders& folders,
                                                      std::string_view name, std::string_view failure_message,
                                                      std::chrono::milliseconds wait) {
  auto data = folders.local_app_data();
  if (!data || !platform::path_is_absolute(*data)) return fail(std::string(failure_message));
  auto held = fs.lock_file(*data / APPLICATION_ID / std::string(name), wait);
  if (held) return std::move(*held);
  if (held.error().kind == platform::FsErrorKind::Busy) return fail(BUSY_MESSAGE);
  return fail(std::string(failure_message));
}

}  // namespace rz::app
