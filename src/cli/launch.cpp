#include "cli/launch.h"

#include <filesystem>

#include "app/messages.h"
#include "catalog/directory.h"
#include "cli/install.h"
#include "cli/messages.h"
#include "cli/terminal.h"
#include "desktop/lifecycle.h"
#include "desktop/messages.h"
#include "platform/path_text.h"
#include "workspace/messages.h"
#include "workspace/workspace.h"

namespace rz::cli {
namespace {

Status launch_desktop_app(const platform::DesktopPorts& ports, const catalog::AppId& id) {
  auto launched = RZ_TRY(desktop::run_desktop_script(ports, id, desktop::DesktopAction::Launch));
  if (!launched) return fail(desktop::NOT_INSTALLED);
  return ok();
}

// The folder the terminal opens in: the workspace, made ready for the tool's instruction file,
// or the folder the user chose, which must be an existing one named from the root.
Result<std::filesystem::path> terminal_folder(const app::AppHandle& app, const catalog::App& record,
                                              const std::optional<std::string>& directory, bool workspace) {
  std::filesystem::path folder;
  if (workspace) {
    auto file = catalog::instruction_file(record);
    if (!file) return fail(workspace::NO_WORKSPACE_SUPPORT_MESSAGE);
    folder = RZ_TRY(workspace::apply_workspace_for_launch(app, *file));
  } else {
    if (!directory) return fail(CHOOSE_FOLDER_MESSAGE);
    folder = platform::path_from_utf8(*directory);
  }
  std::error_code ec;
  if (!platform::path_is_absolute(folder) || !std::filesystem::is_directory(folder, ec)) {
    return fail(FOLDER_UNREADABLE_MESSAGE);
  }
  return folder;
}

Status launch_record(const app::AppHandle& app, const catalog::App& record, const std::optional<std::string>& directory,
                     bool workspace) {
  switch (record.kind) {
    case catalog::Kind::Desktop: return launch_desktop_app(app.ports().desktop, record.id);
    case catalog::Kind::Cli: {
      const std::filesystem::path folder = RZ_TRY(terminal_folder(app, record, directory, workspace));
      return open_cli_terminal(system_of(app), record.id, folder);
    }
    case catalog::Kind::Runtime: break;
  }
  return fail(LAUNCH_UNSUPPORTED_MESSAGE);
}

}  // namespace

Status launch_app(const app::AppHandle& app, const catalog::AppId& id, const std::optional<std::string>& directory,
                  bool workspace) {
  catalog::App record = RZ_TRY(catalog::lookup_app(app, id));
  auto result = app.runtime().run_blocking(
      [&app, record, directory, workspace] { return launch_record(app, record, directory, workspace); });
  if (!result) return fail(app::INTERRUPTED_MESSAGE);
  return *result;
}

}  // namespace rz::cli
