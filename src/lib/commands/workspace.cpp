#include "workspace/workspace.h"
#include "app/messages.h"
#include "lib/commands/commands.h"
#include "platform/path_text.h"

namespace rz::lib::cmd {

Reply open_workspace(const AppHandle& app) {
  RZ_CHECK(workspace::open_workspace(app.ports()));
  return Value(nullptr);
}

Reply set_workspace_enabled(const AppHandle& app, bool enabled) {
  auto ports = app.ports();
  auto done = app.runtime().run_blocking(
      [ports, enabled] { return workspace::set_workspace_enabled(ports, app::workspace_lock(), enabled); });
  if (!done) return fail(app::INTERRUPTED_MESSAGE);
  RZ_CHECK(*done);
  return Value(nullptr);
}

Reply workspace_info(const AppHandle& app) {
  auto info = RZ_TRY(workspace::workspace_info(app.ports(), app::workspace_lock()));
  Value reply = Value::object();
  reply["path"] = platform::utf8_from_path(info.path);
  reply["enabled"] = info.enabled;
  return reply;
}

}  // namespace rz::lib::cmd
