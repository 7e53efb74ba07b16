#include <filesystem>
#include <mutex>

#include "app/messages.h"
#include "catalog/directory.h"
#include "cli/install.h"
#include "cli/terminal.h"
#include "lib/commands/commands.h"
#include "workspace/workspace.h"

namespace rz::lib::cmd {
namespace {

// Codex App and WorkBuddy have no build for this system, so the lifecycle actions find no
// installation: they answer as for an application that is not installed.
constexpr const char* DESKTOP_NOT_INSTALLED_MESSAGE = "未找到已安装的应用";
constexpr const char* DESKTOP_NOT_FOUND_MESSAGE = "未找到已安装的应用，请检查安装位置。";

// Only the two desktop applications have lifecycle actions at all.
Status known_desktop_app(std::string_view id) {
  if (id != "codex-app" && id != "workbuddy") return fail("无法识别桌面应用");
  return ok();
}

}  // namespace

Reply install_guide(const AppHandle& app, const std::string& window_label, bool active) {
  std::lock_guard lock(app.install_guide().lock);
  bool& pinned = app.install_guide().pinned;
  app::Window* window = app.ui().window(window_label);
  if (!window) window = app.ui().window("main");
  if (!window) return Value(nullptr);
  if (active) {
    // Each step is best effort; a failing one never stops the next.
    if (window->is_minimized()) (void)window->unminimize();
    if (!window->is_visible()) (void)window->show();
    if (!pinned) {
      // A window already kept on top for another reason is left alone and stays unpinned.
      auto on_top = window->is_always_on_top();
      if (on_top && !*on_top) pinned = window->set_always_on_top(true).has_value();
    }
    (void)window->set_focus();
    return Value(nullptr);
  }
  if (!pinned) return Value(nullptr);
  if (!window->set_always_on_top(false)) return fail("无法取消置顶");
  pinned = false;
  return Value(nullptr);
}

Reply desktop_running(const AppHandle&, const std::string& id) {
  RZ_CHECK(known_desktop_app(id));
  return Value(false);  // not installed, so not running
}

Reply quit_after_install(const AppHandle& app, const std::string& id) {
  auto permit = app::take_job_permit(app.jobs());
  if (!permit) return fail(permit.error());
  auto record = std::move(permit->last_install());
  permit->last_install().reset();
  if (!record || record->app_id != id) return Value(false);
  auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(app.ports().clock.now() - record->opened_at);
  if (elapsed.count() >= 1800) return Value(false);
  // Only installers of desktop applications leave a record, and none is opened on this system.
  return Value(false);
}

Reply restart_desktop(const AppHandle& app, const std::string& id) {
  auto permit = app::take_job_permit(app.jobs());
  if (!permit) return fail(permit.error());
  RZ_CHECK(known_desktop_app(id));
  return fail(DESKTOP_NOT_FOUND_MESSAGE);  // its installation is looked for first
}

Reply launch(const AppHandle& app, const std::string& id, const OptText& directory, bool workspace) {
  catalog::App record = RZ_TRY(catalog::lookup_app(app, id));
  auto result = app.runtime().run_blocking([&app, record, directory, workspace]() -> Status {
    if (record.kind == "desktop") {
      RZ_CHECK(known_desktop_app(record.id));
      return fail(DESKTOP_NOT_INSTALLED_MESSAGE);
    }
    if (record.kind != "cli") return fail("该应用不支持启动");
    std::filesystem::path folder;
    if (workspace) {
      auto file = catalog::instruction_file(record);
      if (!file) return fail("该工具暂不支持工作区。");
      folder = RZ_TRY(workspace::apply_workspace_for_launch(app, *file));
    } else {
      if (!directory) return fail("请选择文件夹。");
      folder = *directory;
    }
    std::error_code ec;
    if (!folder.is_absolute() || !std::filesystem::is_directory(folder, ec)) return fail("该目录无法访问。");
    return cli::open_cli_terminal(cli::system_of(app), record.id, folder);
  });
  if (!result) return fail(app::INTERRUPTED_MESSAGE);
  RZ_CHECK(*result);
  return Value(nullptr);
}

}  // namespace rz::lib::cmd
