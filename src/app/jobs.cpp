#include "app/jobs.h"

#include "app/data_lock.h"
#include "app/messages.h"

namespace rz::app {
namespace {

// The lock file of configure and restore (config/storage), which every long job shares.
constexpr std::string_view JOB_LOCK_FILE = "config.lock";

}  // namespace

Result<Jobs::Permit> take_job_permit(Jobs& jobs) {
  auto permit = jobs.try_take();
  if (!permit) return fail(BUSY_MESSAGE);
  return std::move(*permit);
}

Result<LongJob> take_long_job(Jobs& jobs, platform::SecureFs& fs, const platform::KnownFolders& folders) {
  Jobs::Permit permit = RZ_TRY(take_job_permit(jobs));
  auto held = lock_data(fs, folders, JOB_LOCK_FILE, "", std::chrono::milliseconds(0));
  if (!held && held.error() == BUSY_MESSAGE) return fail(BUSY_MESSAGE);
  return LongJob{std::move(permit), held ? std::move(*held) : nullptr};
}

}  // namespace rz::app
