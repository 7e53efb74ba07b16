#include "lib/install_app.h"

#include "app/messages.h"
#include "app/progress.h"
#include "catalog/directory.h"
#include "cli/install.h"
#include "cli/probe.h"
#include "cli/runner.h"
#include "desktop/branch.h"
#include "desktop/runtime.h"
#include "download/latest.h"

namespace rz::lib {
namespace {

// Where an unpacked Node.js runtime goes and where its command links are put: the folder that
// `fix_path` puts on PATH.
std::optional<desktop::RuntimePlace> runtime_place(const app::AppHandle& app) {
  auto local = app.ports().folders.local_app_data();
  auto home = app.ports().folders.profile();
  if (!local || !home) return std::nullopt;
  return desktop::RuntimePlace{desktop::runtimes_dir_under(*local), cli::npm_bin_dir(cli::system_of(app), *home)};
}

// The place of the runtime, where the program unpacks it itself (the system has no installer).
std::optional<desktop::RuntimePlace> unpacked_runtime_place(const app::AppHandle& app) {
  if (platform::native_desktop_ports().vendor_installers) return std::nullopt;
  return runtime_place(app);
}

}  // namespace

Result<cli::CliStatus> detect_node(const app::AppHandle& app) {
  const cli::System system = cli::system_of(app);
  const cli::SearchPaths paths = RZ_TRY(cli::search_paths(system));
  cli::CliStatus status = RZ_TRY(cli::probe_cli(system, "node", paths));
  const auto place = unpacked_runtime_place(app);
  if (!place) return status;
  if (auto command = desktop::foreign_command(*place)) {
    status.can_install = false;
    status.warning = status.warning.value_or("") + desktop::foreign_command_message(*command);
    return status;
  }
  if (!status.can_install) {
    for (const auto& found : cli::find_commands(system, paths, "node")) {
      if (desktop::is_runtime_command(*place, found)) status.can_install = true;
    }
  }
  return status;
}

Status install_app(const app::AppHandle& app, const std::string& id, bool mirror,
                   const std::optional<std::string>& version) {
  app::LongJob job = RZ_TRY(app::take_long_job(app.jobs(), app.ports().fs, app.ports().folders));
  job.permit.last_install().reset();
  app.jobs().cancel->store(false);
  const auto cancel = app.jobs().cancel;

  catalog::App record = RZ_TRY(catalog::lookup_app(app, id));
  if (record.kind == "cli") {
    app::emit_download_progress(app, id, cli::STAGE_CONFIRM_VERSION);
    // A cancel ends the lookup's request early; the job then ends as cancelled, not as a failed lookup.
    auto lookup = download::query_latest_version(record, mirror, cancel.get());
    if (cancel->load()) return fail(cli::CANCELLED_INSTALL_MESSAGE);
    std::string target = RZ_TRY(std::move(lookup));
    if (version && *version != target) {
      cli::CliStatus status = RZ_TRY(cli::detect_cli(cli::system_of(app), id));
      if (status.version) return fail("可用版本已变化，请重新检查更新。");
    }
    return cli::install_cli(app, id, target, mirror, *cancel);
  }
  if (id == "node") {
    if (auto place = unpacked_runtime_place(app)) {
      if (auto command = desktop::foreign_command(*place)) return fail(desktop::foreign_command_message(*command));
    }
    cli::CliStatus status = RZ_TRY(detect_node(app));
    if (!status.can_install) return fail("请使用现有版本管理器安装 Node.js。");
  }
  desktop::BranchContext context{platform::native_desktop_ports(), runtime_place(app)};
  auto installed = desktop::install_desktop(app, context, record, id, mirror, cancel);
  if (!installed) return fail(installed.error());
  job.permit.last_install() = std::move(*installed);
  return ok();
}

}  // namespace rz::lib
