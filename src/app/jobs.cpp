#include "app/jobs.h"

#include "app/messages.h"

namespace rz::app {

Result<Jobs::Permit> take_job_permit(Jobs& jobs) {
  auto permit = jobs.try_take();
  if (!permit) return fail(BUSY_MESSAGE);
  return std::move(*permit);
}

Result<LongJob> take_long_job(Jobs& jobs, platform::SecureFs& fs, const platform::KnownFolders& folders) {
  Jobs::Permit permit = RZ_TRY(take_job_permit(jobs));
  DataLock::Guard held = RZ_TRY(config_lock().try_across_processes(fs, folders));
  return LongJob{std::move(permit), std::move(held)};
}

}  // namespace rz::app
