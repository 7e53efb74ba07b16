// Where commands are looked for: the usable PATH entries the program started with, then the
// folders where Node.js and global npm commands usually live even when PATH does not name them.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "cli/layout.h"
#include "cli/messages.h"
#include "core/result.h"
#include "platform/environment.h"
#include "platform/known_folders.h"

namespace rz::cli {

struct SearchPaths {
  std::vector<path> dirs;  // PATH entries first, then the known folders
  path home;
  std::size_t path_count = 0;  // how many leading entries of `dirs` came from PATH
};

// The OS facts the installer reads; `layout` is the platform's npm layout.
struct System {
  const platform::Environment& env;
  const platform::KnownFolders& folders;
  const NpmLayout& layout;
};

Result<SearchPaths> search_paths(const System& system);

// The usable entries of a PATH value: absolute, and not a project's node_modules/.bin.
std::vector<path> path_entries(const NpmLayout& layout, std::string_view value);

// The per-user npm prefix and the folder that holds its commands.
path npm_prefix_dir(const System& system, const path& home);
path npm_bin_dir(const System& system, const path& home);

// Every distinct command file named `name` in the search folders, in search order (a file
// reached twice, through another spelling or a link, is reported once, at its first place).
std::vector<path> find_commands(const System& system, const SearchPaths& paths, std::string_view name);

// Whether the two folders are the same, component by component (letter case significant).
bool same_dir(const path& a, const path& b);

}  // namespace rz::cli
