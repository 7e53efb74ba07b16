#include "config/storage/paths.h"

#include "config/messages.h"
#include "core/crypto.h"
#include "platform/path_text.h"

namespace rz::config {

Result<ConfigPaths> config_paths(Tool tool, const platform::Environment& env, const platform::KnownFolders& folders) {
  const std::string_view variable = tool_folder_variable(tool);
  std::string folder;
  if (auto value = env.get(variable); value && !value->empty()) {
    if (!platform::path_text_is_absolute(*value)) return fail(std::string(variable) + std::string(NOT_ABSOLUTE_SUFFIX));
    folder = *value;
  } else {
    auto profile = folders.profile();
    if (!profile) return fail(std::string(NO_HOME_FOLDER_MESSAGE));
    folder = platform::utf8_from_path(*profile / tool_default_folder(tool));
  }
  auto local = folders.local_app_data();
  if (!local) return fail(std::string(NO_LOCAL_DATA_FOLDER_MESSAGE));

  ConfigPaths paths;
  paths.tool = tool;
  // The files go where the folder's text names, read lexically as Windows reads a path: in
  // "a/missing/../b" the ".." takes away "missing" whether or not it exists. The stem keeps the
  // text as it was given.
  const std::filesystem::path where = platform::normal_path(platform::path_from_utf8(folder));
  for (std::string_view name : tool_files(tool)) paths.files.push_back(where / name);
  paths.stem = "v1-" + std::string(tool_display_name(tool)) + "-" + rz::sha256_hex(folder);
  paths.backup = *local / "Razozuz" / "config-backups" / (paths.stem + ".enc");
  return paths;
}

}  // namespace rz::config
