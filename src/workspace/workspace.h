// What the workspace commands and the launch do, each with the lock it needs. The command
// table's bodies and the launch command call these.
#pragma once

#include <filesystem>
#include <string_view>

#include "app/data_lock.h"
#include "core/result.h"
#include "platform/ports.h"

namespace rz::app {
class AppHandle;
}

namespace rz::workspace {

// `lock` is the workspace's lock (`app::workspace_lock()`), which tests hand in of their own.

// The workspace step of a launch: takes the lock, applies the launch request for `file`, and
// answers the workspace folder (also when the workspace is switched off).
Result<std::filesystem::path> apply_workspace_for_launch(const app::AppHandle& app, std::string_view file);
Result<std::filesystem::path> apply_workspace_for_launch(const platform::Ports& ports, app::DataLock& lock,
                                                         std::string_view file);

// What `workspace_info` answers: the folder (neither made nor checked) and whether it is on.
struct WorkspaceInfo {
  std::filesystem::path path;
  bool enabled;
};
Result<WorkspaceInfo> workspace_info(const platform::Ports& ports, app::DataLock& lock);

// The blocking work of switching the workspace on or off, under the lock.
Status set_workspace_enabled(const platform::Ports& ports, app::DataLock& lock, bool enabled);

// Makes the folder when missing and shows it in the file manager; takes no lock.
Status open_workspace(const platform::Ports& ports);

// Removes the temporary files that processes of ours, ended during a write, left beside the
// instruction files and the settings file; takes no lock (one of a running process stays).
void remove_stale_workspace_temporaries(const platform::Ports& ports);

}  // namespace rz::workspace
