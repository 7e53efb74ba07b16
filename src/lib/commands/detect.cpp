#include "app/messages.h"
#include "catalog/directory.h"
#include "cli/install.h"
#include "cli/install_app.h"
#include "cli/probe.h"
#include "desktop/lifecycle.h"
#include "download/messages.h"
#include "lib/commands/commands.h"
#include "lib/config_status.h"

namespace rz::lib::cmd {

Reply detect(const AppHandle& app, const AppId& id) {
  catalog::App record = RZ_TRY(catalog::lookup_app(app, id));
  Json result;
  if (record.kind == catalog::Kind::Desktop) {
    const platform::DesktopPorts ports = app.ports().desktop;
    auto found = app.runtime().run_blocking(
        [ports, id] { return desktop::run_desktop_script(ports, id, desktop::DesktopAction::Detect); });
    if (!found) return fail(app::INTERRUPTED_MESSAGE);
    if (!*found) return fail(found->error());
    result = Json::object();
    if (ports.vendor_installers) {
      result["canInstall"] = true;
    } else {
      // No build of it exists for this system: not installed and not installable, and the
      // details dialog can tell why.
      result["canInstall"] = false;
      result["warning"] = download::NO_INSTALLER_FOR_PLATFORM;
    }
    result["source"] = "desktop";
    if (**found) result["version"] = ***found;
    else result["version"] = nullptr;
  } else {
    cli::CliStatus status =
        RZ_TRY(id.is(catalog::Builtin::Node) ? cli::detect_node(app) : cli::detect_cli(cli::system_of(app), id));
    result = cli::to_json(status);
  }
  if (id.tool()) {
    auto config = detect_config_status(app, id);
    if (!config) {
      result["configError"] = config.error();
      return to_value(result);
    }
    // The answer's own members stay in byte order; the status keeps the order it was built in.
    result["config"] = nullptr;
    Value answer = to_value(result);
    answer["config"] = std::move(*config);
    return answer;
  }
  return to_value(result);
}

}  // namespace rz::lib::cmd
