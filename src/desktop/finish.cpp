#include "desktop/finish.h"

#include "app/progress.h"
#include "desktop/locate.h"
#include "desktop/messages.h"
#include "desktop/powershell.h"
#include "desktop/scripts.h"
#include "desktop/verify.h"
#include "download/messages.h"
#include "download/sources.h"
#include "download/sweep.h"
#include "platform/path_text.h"

namespace rz::desktop {
namespace {

// The runtime road: the SHA-256 was checked by the download; the mark must still be intact,
// then the archive is unpacked and switched in where the opening would be.
Result<std::optional<app::LastInstall>> finish_runtime(const app::AppHandle& app, const FinishContext& context,
                                                       const catalog::AppId& id, download::StagedInstaller staged,
                                                       const std::atomic<bool>& cancel) {
  RZ_CHECK(download::check_zone_mark(staged.path()));
  if (cancel.load()) return fail(download::CANCELLED);
  app::emit_download_progress(app, id.text(), STAGE_UNPACKING, 100.0, "opening");
  RZ_CHECK(install_node_runtime(staged.path(), context.runtime_folder, *context.runtime, cancel));
  return std::optional<app::LastInstall>{};  // dropping `staged` deletes the archive
}

}  // namespace

Status open_installer(const platform::DesktopPorts& ports, const std::filesystem::path& installer) {
  platform::ScriptCommand command = powershell_command(ports.env, OPEN_INSTALLER_SCRIPT);
  command.env["RAZOZUZ_INSTALLER"] = platform::utf8_from_path(installer);
  platform::ScriptRun run = ports.scripts.run(command, OPEN_SCRIPT_TIMEOUT);
  if (run.ending == platform::ScriptRun::Ending::Exited && run.exit_code == 0) return ok();
  return fail(std::string(OPEN_FAILED_PREFIX) + platform::utf8_from_path(installer));
}

Result<std::optional<app::LastInstall>> finish_install(const app::AppHandle& app, const FinishContext& context,
                                                       const catalog::AppId& id, download::StagedInstaller staged,
                                                       const std::atomic<bool>& cancel) {
  if (!context.ports.vendor_installers) {
    if (id.route() != catalog::InstallRoute::NodeLts || !context.runtime) {
      return fail(download::NO_INSTALLER_FOR_PLATFORM);
    }
    return finish_runtime(app, context, id, std::move(staged), cancel);
  }
  RZ_CHECK(verify_installer(context.ports, id, staged.path(), download::app_arch(id)));
  if (cancel.load()) return fail(download::CANCELLED);
  bool absent = false;
  if (id.builtin() && id.builtin()->kind == catalog::Kind::Desktop) {
    app::emit_download_progress(app, id.text(), STAGE_INSPECTING, std::nullopt, "inspecting");
    absent = was_absent_before_install(context.ports, id);
  }
  if (cancel.load()) return fail(download::CANCELLED);
  std::filesystem::path final_path = RZ_TRY(download::finalize_installer(app.ports().folders, std::move(staged)));
  if (cancel.load()) {
    download::remove_installer(app.ports().folders, final_path);
    return fail(download::CANCELLED);
  }
  app::emit_download_progress(app, id.text(), STAGE_OPENING, 100.0, "opening");
  RZ_CHECK(open_installer(context.ports, final_path));
  if (!absent) return std::optional<app::LastInstall>{};
  return std::optional<app::LastInstall>{app::LastInstall{id.text(), final_path, app.ports().clock.now()}};
}

}  // namespace rz::desktop
