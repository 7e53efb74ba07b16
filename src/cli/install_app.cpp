#include "cli/install_app.h"

#include "app/progress.h"
#include "catalog/directory.h"
#include "cli/install.h"
#include "cli/messages.h"
#include "cli/probe.h"
#include "desktop/branch.h"
#include "desktop/runtime.h"
#include "download/latest.h"
#include "download/messages.h"

namespace rz::cli {
namespace {

// Where an unpacked Node.js runtime goes and where its command links are put: the folder that
// `fix_path` puts on PATH.
std::optional<desktop::RuntimePlace> runtime_place(const app::AppHandle& app) {
  auto local = app.ports().folders.local_app_data();
  auto home = app.ports().folders.profile();
  if (!local || !home) return std::nullopt;
  return desktop::RuntimePlace{desktop::runtimes_dir_under(*local), npm_bin_dir(system_of(app), *home)};
}

// The place of the runtime, where the program unpacks it itself (the system has no installer).
std::optional<desktop::RuntimePlace> unpacked_runtime_place(const app::AppHandle& app) {
  if (app.ports().desktop.vendor_installers) return std::nullopt;
  return runtime_place(app);
}

// The command-line branch: the target version first, then npm.
Status install_cli_app(const app::AppHandle& app, const catalog::App& record, bool mirror,
                       const std::optional<std::string>& version, const std::shared_ptr<std::atomic<bool>>& cancel) {
  const catalog::AppId& id = record.id;
  app::emit_download_progress(app, id.text(), STAGE_CONFIRM_VERSION);
  // A cancel ends the lookup's request early; the job then ends as cancelled, not as a failed lookup.
  auto lookup = download::query_latest_version(record, mirror, cancel.get());
  if (cancel->load()) return fail(CANCELLED_INSTALL_MESSAGE);
  std::string target = RZ_TRY(std::move(lookup));
  if (version && *version != target) {
    CliStatus status = RZ_TRY(detect_cli(system_of(app), id, cancel.get()));
    if (cancel->load()) return fail(CANCELLED_INSTALL_MESSAGE);
    if (status.version) return fail(VERSION_CHANGED_MESSAGE);
  }
  return install_cli(app, id, target, mirror, *cancel);
}

}  // namespace

Result<CliStatus> detect_node(const app::AppHandle& app, const std::atomic<bool>* cancel) {
  const System system = system_of(app);
  const SearchPaths paths = RZ_TRY(search_paths(system));
  CliStatus status = RZ_TRY(probe_cli(system, catalog::Builtin::Node, paths, cancel));
  const auto place = unpacked_runtime_place(app);
  if (!place) return status;
  if (auto command = desktop::foreign_command(*place)) {
    status.can_install = false;
    status.warning = status.warning.value_or("") + desktop::foreign_command_message(*command);
    return status;
  }
  if (!status.can_install) {
    for (const auto& found : find_commands(system, paths, catalog::traits(catalog::Builtin::Node).command)) {
      if (desktop::is_runtime_command(*place, found)) status.can_install = true;
    }
  }
  return status;
}

Status install_app(const app::AppHandle& app, const catalog::AppId& id, bool mirror,
                   const std::optional<std::string>& version) {
  app::LongJob job = RZ_TRY(app::take_long_job(app.jobs(), app.ports().fs, app.ports().folders));
  job.permit.last_install().reset();
  app.jobs().cancel->store(false);
  const auto cancel = app.jobs().cancel;

  catalog::App record = RZ_TRY(catalog::lookup_app(app, id));
  if (record.kind == catalog::Kind::Cli) return install_cli_app(app, record, mirror, version, cancel);
  if (record.id.route() == catalog::InstallRoute::NodeLts) {
    if (auto place = unpacked_runtime_place(app)) {
      if (auto command = desktop::foreign_command(*place)) return fail(desktop::foreign_command_message(*command));
    }
    CliStatus status = RZ_TRY(detect_node(app, cancel.get()));
    if (cancel->load()) return fail(download::CANCELLED);
    if (!status.can_install) return fail(NODE_BY_VERSION_MANAGER_MESSAGE);
  }
  desktop::BranchContext context{app.ports().desktop, runtime_place(app)};
  auto installed = desktop::install_desktop(app, context, record, mirror, cancel);
  if (!installed) return fail(installed.error());
  job.permit.last_install() = std::move(*installed);
  return ok();
}

}  // namespace rz::cli
