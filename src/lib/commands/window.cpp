#include <filesystem>
#include <mutex>

#include "app/messages.h"
#include "cli/launch.h"
#include "desktop/lifecycle.h"
#include "download/sweep.h"
#include "lib/commands/commands.h"

namespace rz::lib::cmd {
namespace {

// A record older than this no longer counts as the install that was just opened.
constexpr auto LAST_INSTALL_FRESH = std::chrono::seconds(1800);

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
  if (!window->set_always_on_top(false)) return fail(app::CANNOT_UNPIN_MESSAGE);
  pinned = false;
  return Value(nullptr);
}

Reply desktop_running(const AppHandle& app, const AppId& id) {
  const platform::DesktopPorts ports = app.ports().desktop;
  auto result = app.runtime().run_blocking([ports, id] { return desktop::desktop_running_state(ports, id); });
  if (!result) return fail(app::INTERRUPTED_MESSAGE);
  bool running = RZ_TRY(*result);
  return Value(running);
}

Reply quit_after_install(const AppHandle& app, const AppId& id) {
  auto job = app::take_long_job(app.jobs(), app.ports().fs, app.ports().folders);
  if (!job) return fail(job.error());
  auto record = std::move(job->permit.last_install());
  job->permit.last_install().reset();
  if (!record || record->app_id != id.text()) return Value(false);
  auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(app.ports().clock.now() - record->opened_at);
  if (elapsed >= LAST_INSTALL_FRESH) return Value(false);
  const platform::DesktopPorts ports = app.ports().desktop;
  if (!ports.vendor_installers) {
    // Nothing can have been opened for a desktop application here, so nothing runs that could
    // be closed; the installer named by the record still goes.
    app.runtime().spawn_blocking(
        [&app, installer = record->installer_path] { download::remove_installer(app.ports().folders, installer); });
    return Value(false);
  }
  auto result = app.runtime().run_blocking([&app, ports, id, record = *record] {
    const std::filesystem::path installer = record.installer_path;
    return desktop::quit_installed_app(ports, desktop::real_waiting(app.ports().clock), id, [&app, installer] {
      app.runtime().spawn_blocking([&app, installer] { download::remove_installer(app.ports().folders, installer); });
    });
  });
  if (!result) return fail(app::INTERRUPTED_MESSAGE);
  bool quit = RZ_TRY(*result);
  return Value(quit);
}

Reply restart_desktop(const AppHandle& app, const AppId& id) {
  auto job = app::take_long_job(app.jobs(), app.ports().fs, app.ports().folders);
  if (!job) return fail(job.error());
  const platform::DesktopPorts ports = app.ports().desktop;
  auto result = app.runtime().run_blocking(
      [&app, ports, id] { return desktop::restart_desktop_app(ports, desktop::real_waiting(app.ports().clock), id); });
  if (!result) return fail(app::INTERRUPTED_MESSAGE);
  RZ_CHECK(*result);
  return Value(nullptr);
}

Reply launch(const AppHandle& app, const AppId& id, const OptText& directory, bool workspace) {
  RZ_CHECK(cli::launch_app(app, id, directory, workspace));
  return Value(nullptr);
}

}  // namespace rz::lib::cmd
