// Where one tool keeps its configuration on this computer, and where its encrypted backup lives.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "config/tool.h"
#include "core/result.h"
#include "platform/environment.h"
#include "platform/known_folders.h"

namespace rz::config {

struct ConfigPaths {
  // The tool's folder joined with each of its file names, in the tool's file order.
  std::vector<std::filesystem::path> files;
  // <backups folder>/<stem>.enc
  std::filesystem::path backup;
  // "v1-<display name>-<sha-256 hex of the folder's path text>"; also the backup's associated data.
  std::string stem;
  Tool tool;
};

// The folder variable when set and not empty (it must be absolute; its text names the backup
// verbatim, trailing separator and all, while the files go into the folder it names with "."
// and ".." resolved lexically), else the default folder in the profile folder. Recomputed on
// every call.
Result<ConfigPaths> config_paths(Tool tool, const platform::Environment& env, const platform::KnownFolders& folders);

}  // namespace rz::config
