#include "account/configure.h"
#include "app/jobs.h"
#include "lib/commands/commands.h"

namespace rz::lib::cmd {

Reply configure(const AppHandle& app, const AppId& id, std::optional<catalog::Site> site, const OptText& key,
                const OptText& base_url, const OptText& model, bool confirmed) {
  // Held until the reply, network waits included.
  auto permit = RZ_TRY(app::take_job_permit(app.jobs()));
  account::AppConfiguration configuration(app);
  return account::configure(configuration, app.ports().credentials,
                            account::ConfigureRequest{id, site, key, base_url, model, confirmed});
}

}  // namespace rz::lib::cmd
