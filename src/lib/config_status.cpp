#include "lib/config_status.h"

#include "app/messages.h"
#include "config/service.h"

namespace rz::lib {

// The status waits for the configuration lock while a configure or restore writes, so it runs
// on the blocking pool; a job that ended without an answer reads as interrupted.
Result<Value> detect_config_status(const app::AppHandle& app, const catalog::AppId& id) {
  auto status = app.runtime().run_blocking([&app, &id] { return config::config_status(app, id, std::nullopt); });
  if (!status) return fail(app::INTERRUPTED_MESSAGE);
  if (!*status) return fail(status->error());
  return config::serialize_config_status(**status);
}

}  // namespace rz::lib
