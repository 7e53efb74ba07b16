#include "desktop/lifecycle.h"

#include <algorithm>
#include <thread>

#include "desktop/messages.h"
#include "desktop/powershell.h"
#include "desktop/scripts.h"
#include "desktop/verify.h"

namespace rz::desktop {
namespace {

using std::chrono::seconds;

// The stop phase shared by quit and restart: "quit" with 3 s to stop (0 s when the request
// failed), then "force" with 6 s. True when it stopped.
Result<bool> stop_running_app(const platform::DesktopPorts& ports, const Waiting& waiting, const catalog::AppId& id) {
  auto quit = run_desktop_script(ports, id, DesktopAction::Quit);
  bool stopped = RZ_TRY(wait_for_running_state(ports, waiting, id, false, quit ? seconds(3) : seconds(0)));
  if (stopped) return true;
  Status forced = force_quit_app(ports, id);
  stopped = RZ_TRY(wait_for_running_state(ports, waiting, id, false, seconds(6)));
  if (stopped) return true;
  return fail(forced ? STILL_RUNNING : forced.error());
}

}  // namespace

std::string_view action_name(DesktopAction action) {
  switch (action) {
    case DesktopAction::Detect: return "detect";
    case DesktopAction::Launch: return "launch";
    case DesktopAction::Running: return "running";
    case DesktopAction::Quit: return "quit";
    case DesktopAction::Force: return "force";
  }
  return "detect";
}

Result<std::optional<std::string>> lifecycle_answer(DesktopAction action, const platform::ScriptRun& run) {
  if (run.ending == platform::ScriptRun::Ending::StartFailed) return fail(POWERSHELL_START_FAILED);
  // A script killed at its time-out counts as any other exit code.
  int exit_code = run.ending == platform::ScriptRun::Ending::Exited ? run.exit_code : -1;
  if (action == DesktopAction::Quit && exit_code == 3) return fail(QUIT_REFUSED);
  if (action == DesktopAction::Force && exit_code != 0) return fail(FORCE_FAILED);
  if (exit_code != 0) return fail(APP_ACCESS_FAILED);
  std::string text = script_output_text(run.output);
  if (text.empty()) return std::optional<std::string>{};
  if (text == "installed") return std::optional<std::string>{INSTALLED_WITHOUT_VERSION};
  return std::optional<std::string>{std::move(text)};
}

Result<std::optional<std::string>> run_desktop_script(const platform::DesktopPorts& ports, const catalog::AppId& id,
                                                      DesktopAction action) {
  if (!id.builtin() || id.builtin()->kind != catalog::Kind::Desktop) return fail(UNKNOWN_DESKTOP_APP);
  if (!ports.vendor_installers) return std::optional<std::string>{};
  platform::ScriptCommand command = powershell_command(ports.env, DESKTOP_LIFECYCLE_SCRIPT);
  command.env["RAZOZUZ_PRODUCT"] = id.text();
  command.env["RAZOZUZ_CODEX_FAMILIES"] = std::string(CODEX_FAMILIES[0]) + "," + std::string(CODEX_FAMILIES[1]);
  command.env["RAZOZUZ_ACTION"] = std::string(action_name(action));
  return lifecycle_answer(action, ports.scripts.run(command, LIFECYCLE_SCRIPT_TIMEOUT));
}

Result<bool> desktop_running_state(const platform::DesktopPorts& ports, const catalog::AppId& id) {
  auto text = RZ_TRY(run_desktop_script(ports, id, DesktopAction::Running));
  if (!text || *text == "False") return false;
  if (*text == "True") return true;
  return fail(RUNNING_STATE_UNKNOWN);
}

Status force_quit_app(const platform::DesktopPorts& ports, const catalog::AppId& id) {
  RZ_TRY(run_desktop_script(ports, id, DesktopAction::Force));
  return ok();
}

Waiting real_waiting(const platform::Clock& clock) {
  return Waiting{clock, [](std::chrono::nanoseconds d) { std::this_thread::sleep_for(d); }};
}

Result<bool> wait_for_running_state(const platform::DesktopPorts& ports, const Waiting& waiting,
                                    const catalog::AppId& id, bool wanted, std::chrono::seconds limit) {
  const auto deadline = waiting.clock.now() + limit;
  for (;;) {
    bool running = RZ_TRY(desktop_running_state(ports, id));
    if (running == wanted) return true;
    auto remaining = deadline - waiting.clock.now();
    if (remaining <= std::chrono::steady_clock::duration::zero()) return false;
    waiting.sleep(std::min<std::chrono::nanoseconds>(remaining, RUNNING_POLL));
  }
}

Result<bool> quit_installed_app(const platform::DesktopPorts& ports, const Waiting& waiting, const catalog::AppId& id,
                                const std::function<void()>& remove_installer) {
  if (remove_installer) remove_installer();
  bool appeared = RZ_TRY(wait_for_running_state(ports, waiting, id, true, seconds(4)));
  if (!appeared) return false;
  return stop_running_app(ports, waiting, id);
}

Status restart_desktop_app(const platform::DesktopPorts& ports, const Waiting& waiting, const catalog::AppId& id) {
  auto found = RZ_TRY(run_desktop_script(ports, id, DesktopAction::Detect));
  if (!found) return fail(RESTART_NOT_INSTALLED);
  bool running = RZ_TRY(desktop_running_state(ports, id));
  if (running) RZ_TRY(stop_running_app(ports, waiting, id));
  auto launched = RZ_TRY(run_desktop_script(ports, id, DesktopAction::Launch));
  if (!launched) return fail(NOT_INSTALLED);
  bool back = RZ_TRY(wait_for_running_state(ports, waiting, id, true, seconds(12)));
  if (!back) return fail(RESTART_UNCONFIRMED);
  return ok();
}

}  // namespace rz::desktop
