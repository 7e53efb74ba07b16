#include "workspace/workspace.h"

#include <algorithm>

#include "app/app_handle.h"
#include "app/data_lock.h"
#include "core/text.h"
#include "platform/file_ops.h"
#include "platform/temporary_files.h"
#include "workspace/apply.h"
#include "workspace/messages.h"
#include "workspace/paths.h"
#include "workspace/storage/files.h"
#include "workspace/storage/settings.h"

namespace rz::workspace {
namespace {

// Another of our processes applying the workspace at the same time waits for this one.
Status lock_workspace_writes(const platform::Ports& ports, app::DataLock::Guard& held) {
  return held.across_processes(ports.fs, ports.folders, SAVE_FAILED_MESSAGE);
}

}  // namespace

Result<std::filesystem::path> apply_workspace_for_launch(const app::AppHandle& app, std::string_view file) {
  return apply_workspace_for_launch(app.ports(), app::workspace_lock(), file);
}

Result<std::filesystem::path> apply_workspace_for_launch(const platform::Ports& ports, app::DataLock& lock,
                                                         std::string_view file) {
  // Only the three bare names: nothing else may be joined to the folder.
  if (std::ranges::find(DEFAULT_INSTRUCTION_FILES, file) == DEFAULT_INSTRUCTION_FILES.end()) {
    return fail(NO_WORKSPACE_SUPPORT_MESSAGE);
  }
  auto held = RZ_TRY(lock.take());
  auto paths = RZ_TRY(workspace_paths(ports.folders));
  RZ_CHECK(lock_workspace_writes(ports, held));
  RZ_CHECK(apply_workspace(ports.fs, paths, {WorkspaceRequest::Launch{std::string(file)}}));
  return paths.folder;
}

Result<WorkspaceInfo> workspace_info(const platform::Ports& ports, app::DataLock& lock) {
  auto held = RZ_TRY(lock.take());
  auto paths = RZ_TRY(workspace_paths(ports.folders));
  auto stored = RZ_TRY(read_settings(ports.fs, paths.settings_file));
  if (!platform::path_is_utf8(paths.folder)) return fail(PATH_NOT_UTF8_MESSAGE);
  return WorkspaceInfo{paths.folder, stored.settings.enabled};
}

Status set_workspace_enabled(const platform::Ports& ports, app::DataLock& lock, bool enabled) {
  auto held = RZ_TRY(lock.take());
  auto paths = RZ_TRY(workspace_paths(ports.folders));
  RZ_CHECK(lock_workspace_writes(ports, held));
  return apply_workspace(ports.fs, paths, {WorkspaceRequest::SetEnabled{enabled}});
}

Status open_workspace(const platform::Ports& ports) {
  auto paths = RZ_TRY(workspace_paths(ports.folders));
  RZ_CHECK(ensure_workspace_folder(ports.fs, paths.folder));
  if (!platform::path_is_utf8(paths.folder)) return fail(FOLDER_UNUSABLE_MESSAGE);
  if (!ports.opener.open_path(paths.folder)) return fail(OPEN_FAILED_MESSAGE);
  return ok();
}

void remove_stale_workspace_temporaries(const platform::Ports& ports) {
  auto paths = workspace_paths(ports.folders);
  if (!paths) return;
  platform::remove_stale_temporaries(ports.fs, paths->folder);
  platform::remove_stale_temporaries(ports.fs, paths->settings_file.parent_path());
}

}  // namespace rz::workspace
