// Where the workspace folder and its settings file live.
#pragma once

#include <filesystem>

#include "core/result.h"
#include "platform/known_folders.h"

namespace rz::workspace {

struct WorkspacePaths {
  std::filesystem::path folder;         // <documents>/Razozuz, or <home>/Razozuz without documents
  std::filesystem::path settings_file;  // <local app data>/cc.razozuz.desktop/workspace.json
};

// Creates nothing.
Result<WorkspacePaths> workspace_paths(const platform::KnownFolders& folders);

}  // namespace rz::workspace
