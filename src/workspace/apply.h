// Bringing the instruction files and workspace.json in line with one request: a tool about to
// start in the workspace, or the user switching the workspace on or off. The whole write plan is
// made before the first write; each step is a compare-and-replace, and a failed step undoes the
// finished ones in reverse.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/result.h"
#include "platform/ports.h"
#include "workspace/paths.h"
#include "workspace/storage/settings.h"

namespace rz::workspace {

struct WorkspaceRequest {
  // A tool starts in the workspace with this instruction file (one of the default names).
  struct Launch {
    std::string file;
  };
  // The user switched the workspace on (true) or off.
  struct SetEnabled {
    bool enabled;
  };
  std::variant<Launch, SetEnabled> what;
};

// One step of the write plan.
struct WorkspaceChange {
  std::filesystem::path path;
  std::optional<std::string> expected;     // what the file must hold; absent: it must not exist
  std::optional<std::string> replacement;  // what it gets; absent: it is deleted
};

// For true the default names that have a record, in the default order; for false all three.
std::vector<std::string> select_instruction_files(bool enabled, const std::map<std::string, FileOrigin>& files);

// The caller holds the workspace lock.
Status apply_workspace(platform::SecureFs& fs, const WorkspacePaths& paths, const WorkspaceRequest& request);

}  // namespace rz::workspace
