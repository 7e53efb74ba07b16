#include "app/jobs.h"

#include "app/messages.h"

namespace rz::app {

Result<Jobs::Permit> take_job_permit(Jobs& jobs) {
  auto permit = jobs.try_take();
  if (!permit) return fail(BUSY_MESSAGE);
  return std::move(*permit);
}

}  // namespace rz::app
