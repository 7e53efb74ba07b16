#include "workspace/paths.h"

#include "app/endpoints.h"
#include "platform/path_text.h"
#include "workspace/messages.h"

namespace rz::workspace {

Result<WorkspacePaths> workspace_paths(const platform::KnownFolders& folders) {
  // A documents folder that is named but relative does not fall back to the home folder.
  auto base = folders.documents();
  if (!base) base = folders.profile();
  if (!base || !platform::path_is_absolute(*base)) return fail(FOLDER_UNUSABLE_MESSAGE);

  auto data = folders.local_app_data();
  if (!data || !platform::path_is_absolute(*data)) return fail(SETTINGS_UNREADABLE_MESSAGE);
  return WorkspacePaths{*base / "Razozuz", *data / app::APPLICATION_ID / "workspace.json"};
}

}  // namespace rz::workspace
