#include "lib/application.h"

#include "app/network_settings.h"
#include "catalog/directory.h"
#include "config/service.h"
#include "desktop/runtime.h"
#include "download/sweep.h"
#include "presets/inbox.h"
#include "workspace/workspace.h"

namespace rz::lib {

Application::Application(app::Ui& ui, platform::Ports ports, const std::vector<std::string>& args)
    : handle_(ui, ports, runtime_, states_) {
  http::set_environment_settings(app::network_settings(ports.env));
  states_.inbox.pending = presets::startup_links(args);
}

void Application::setup() {
  handle_.directory_slot().set(catalog::builtin_directory());
  const app::AppHandle& app = handle_;
  runtime_.spawn_blocking([&app] {
    download::sweep_installers_at_startup(app);
    desktop::sweep_runtimes_at_startup(app.ports().folders.local_app_data());
  });
  runtime_.spawn_blocking([&app] {
    config::remove_stale_config_temporaries(app.ports());
    workspace::remove_stale_workspace_temporaries(app.ports());
  });
}

}  // namespace rz::lib
