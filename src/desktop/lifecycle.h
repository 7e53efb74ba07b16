// Finding, starting, watching, closing and ending the desktop applications through the
// lifecycle script, and the composite operations built on it.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "catalog/ids.h"
#include "core/result.h"
#include "platform/clock.h"
#include "platform/desktop_apps.h"

namespace rz::desktop {

enum class DesktopAction { Detect, Launch, Running, Quit, Force };

// "detect", "launch", "running", "quit", "force".
std::string_view action_name(DesktopAction action);

// The mapping of a finished lifecycle run to its answer: the output text (absent when
// empty, "已安装" for "installed"), or the user's message for the exit code.
Result<std::optional<std::string>> lifecycle_answer(DesktopAction action, const platform::ScriptRun& run);

// One run of the lifecycle script for a desktop application of the record (Codex App,
// WorkBuddy); any other id is refused with UNKNOWN_DESKTOP_APP. Where the system has no
// vendor desktop applications, every action answers as for an application that is not there:
// no text, and nothing is run.
Result<std::optional<std::string>> run_desktop_script(const platform::DesktopPorts& ports, const catalog::AppId& id,
                                                      DesktopAction action);

// Exactly "True" or "False" (or no output: not running); anything else is refused.
Result<bool> desktop_running_state(const platform::DesktopPorts& ports, const catalog::AppId& id);
Status force_quit_app(const platform::DesktopPorts& ports, const catalog::AppId& id);

// How the waits tell time and pause; tests move a fake clock instead of sleeping.
struct Waiting {
  const platform::Clock& clock;
  std::function<void(std::chrono::nanoseconds)> sleep;
};
Waiting real_waiting(const platform::Clock& clock);

inline constexpr std::chrono::milliseconds RUNNING_POLL{300};

// Checks at once, after every pause of at most 300 ms, and once more at the deadline (a limit
// of 0 s makes exactly one check). True when the wanted state was seen in time.
Result<bool> wait_for_running_state(const platform::DesktopPorts& ports, const Waiting& waiting,
                                    const catalog::AppId& id, bool wanted, std::chrono::seconds limit);

// Closes a freshly installed application: waits up to 4 s for it to run, asks it to quit
// (3 s to stop, 0 s when the request failed), then ends it (6 s). `remove_installer` is
// started first and not waited for. False when it never appeared running.
Result<bool> quit_installed_app(const platform::DesktopPorts& ports, const Waiting& waiting, const catalog::AppId& id,
                                const std::function<void()>& remove_installer);

Status restart_desktop_app(const platform::DesktopPorts& ports, const Waiting& waiting, const catalog::AppId& id);

}  // namespace rz::desktop
