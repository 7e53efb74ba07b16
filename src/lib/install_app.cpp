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

}  // namespace

Status install_app(const app::AppHandle& app, const std::string& id, bool mirror,
                   const std::optional<std::string>& version) {
  auto permit = app::take_job_permit(app.jobs());
  if (!permit) return fail(permit.error());
  permit->last_install().reset();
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
    cli::CliStatus status = RZ_TRY(cli::detect_cli(cli::system_of(app), "node"));
    if (!status.can_install) return fail("请使用现有版本管理器安装 Node.js。");
  }
  desktop::BranchContext context{platform::native_desktop_ports(), runtime_place(app)};
  auto installed = desktop::install_desktop(app, context, record, id, mirror, cancel);
  if (!installed) return fail(installed.error());
  permit->last_install() = std::move(*installed);
  return ok();
}

}  // namespace rz::lib
