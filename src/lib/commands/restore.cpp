#include "config/service.h"
#include "lib/commands/commands.h"

namespace rz::lib::cmd {

// Holds the job permit for the whole restore; the permit goes back on every road out,
// an exception included.
Reply restore(const AppHandle& app, const AppId& id) {
  auto permit = app::take_job_permit(app.jobs());
  if (!permit) return fail(permit.error());
  RZ_CHECK(config::restore_configuration(app, id));
  return Value(nullptr);
}

}  // namespace rz::lib::cmd
