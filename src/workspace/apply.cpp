#include "workspace/apply.h"

#include "workspace/block.h"
#include "workspace/messages.h"
#include "workspace/storage/files.h"

namespace rz::workspace {
namespace {

// Runs the steps in order; when one fails, the finished ones are undone from the last to the
// first, each only while its file still holds what the step wrote.
Status run_plan(platform::SecureFs& fs, const std::vector<WorkspaceChange>& plan) {
  for (std::size_t k = 0; k < plan.size(); ++k) {
    auto done = replace_workspace_file(fs, plan[k].path, plan[k].expected, plan[k].replacement);
    if (done) continue;
    for (std::size_t j = k; j-- > 0;) {
      if (!replace_workspace_file(fs, plan[j].path, plan[j].replacement, plan[j].expected)) {
        return fail(UNDO_FAILED_MESSAGE);
      }
    }
    return done;
  }
  return ok();
}

}  // namespace

std::vector<std::string> select_instruction_files(bool enabled, const std::map<std::string, FileOrigin>& files) {
  std::vector<std::string> names;
  for (auto name : DEFAULT_INSTRUCTION_FILES) {
    if (!enabled || files.contains(std::string(name))) names.emplace_back(name);
  }
  return names;
}

Status apply_workspace(platform::SecureFs& fs, const WorkspacePaths& paths, const WorkspaceRequest& request) {
  auto stored = RZ_TRY(read_settings(fs, paths.settings_file));
  auto& settings = stored.settings;

  bool insert = true;
  std::vector<std::string> names;
  if (const auto* launch = std::get_if<WorkspaceRequest::Launch>(&request.what)) {
    RZ_CHECK(ensure_workspace_folder(fs, paths.folder));
    if (!settings.enabled) return ok();
    names.push_back(launch->file);
  } else {
    insert = std::get<WorkspaceRequest::SetEnabled>(request.what).enabled;
    // Switching never makes the folder; without it only the settings change.
    if (RZ_TRY(check_workspace_folder(fs, paths.folder))) names = select_instruction_files(insert, settings.files);
  }

  // Nothing is written until the whole plan stands, so a failure here changes nothing.
  std::vector<WorkspaceChange> plan;
  for (const auto& name : names) {
    auto path = paths.folder / name;
    auto read = read_workspace_file(fs, path);
    if (!read) {
      // A default file the program never touched is none of its business when taking blocks out.
      if (!insert && !settings.files.contains(name)) continue;
      return fail(std::move(read).error());
    }
    const auto& text = *read;
    auto updated = update_instruction_block(text ? *text : std::string(), insert);
    if (!updated) continue;

    auto& origin = settings.files.try_emplace(name, FileOrigin::Existing).first->second;
    if (insert) origin = text ? FileOrigin::Existing : FileOrigin::Created;

    std::optional<std::string> replacement;
    if (!updated->empty() || origin != FileOrigin::Created) replacement = std::move(*updated);
    plan.push_back({std::move(path), text, std::move(replacement)});
  }

  settings.enabled = insert;
  auto serialized = serialize_settings(settings);
  if (stored.text != serialized) plan.push_back({paths.settings_file, stored.text, std::move(serialized)});

  return run_plan(fs, plan);
}

}  // namespace rz::workspace
