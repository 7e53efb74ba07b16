#include "cli/install.h"
#include "app/messages.h"
#include "cli/install_app.h"
#include "cli/terminal.h"
#include "lib/commands/commands.h"

namespace rz::lib::cmd {

Reply install(const AppHandle& app, const AppId& id, bool mirror, const OptText& version) {
  RZ_CHECK(cli::install_app(app, id, mirror, version));
  return Value(nullptr);
}

Reply cancel_install(const AppHandle& app) {
  app.jobs().cancel->store(true);
  return Value(nullptr);
}

// Writes the user's shell profile, so it runs on the blocking pool with the permit held, not on
// the thread that delivers the page's requests.
Reply fix_path(const AppHandle& app) {
  app::LongJob job = RZ_TRY(app::take_long_job(app.jobs(), app.ports().fs, app.ports().folders));
  auto result = app.runtime().run_blocking(
      [&app]() -> Status { return cli::fix_user_path(cli::system_of(app), app.ports().fs); });
  if (!result) return fail(app::INTERRUPTED_MESSAGE);
  RZ_CHECK(*result);
  return Value(nullptr);
}

}  // namespace rz::lib::cmd
