// Node.js versions that nvm and fnm make the default for new shells. Both switch versions by
// editing PATH in the user's shell start-up, so a program started from the desktop menu sees
// none of them; the default version's command folder is searched directly instead.
#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "platform/environment.h"

namespace rz::cli {

// nvm ($NVM_DIR, else ~/.nvm): versions/node/<v>/bin of the version that the alias "default"
// names (through further aliases such as "lts/*"; a partial version such as "20" picks the
// highest installed match), else of the highest installed version. A version folder without a
// runnable bin/node (an interrupted `nvm install` leaves one) counts as not installed.
std::optional<std::filesystem::path> nvm_default_bin(const platform::Environment& env,
                                                     const std::filesystem::path& home);

// The folders fnm may keep its versions in: $FNM_DIR, $XDG_DATA_HOME/fnm, ~/.local/share/fnm,
// ~/.fnm, each once, in that order.
std::vector<std::filesystem::path> fnm_dirs(const platform::Environment& env, const std::filesystem::path& home);

// fnm's command folder for one of those: aliases/default/bin, or, while no default alias names
// a runnable node, node-versions/<v>/installation/bin of the highest version that holds one.
std::optional<std::filesystem::path> fnm_default_bin(const std::filesystem::path& fnm_dir);

}  // namespace rz::cli
