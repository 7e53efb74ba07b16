#include "lib/commands/commands.h"

namespace rz::lib::cmd {

Reply install(const AppHandle&, const std::string&, bool, const OptText&) { return not_built(); }

Reply cancel_install(const AppHandle& app) {
  app.jobs().cancel->store(true);
  return Value(nullptr);
}

Reply fix_path(const AppHandle& app) {
  auto permit = app::take_job_permit(app.jobs());
  if (!permit) return fail(permit.error());
  return not_built();
}

}  // namespace rz::lib::cmd
