/*
 * Builds the list of folders to search and finds command files in it. search_paths fills the list
 * with PATH entries first and known folders after them, and records where the first part ends.
 * find_commands then walks it in order, so the first hit is the one from the earliest folder.
 */
#include "cli/paths.h"

#include <unordered_set>

#include "platform/path_text.h"
#include "platform/process.h"

namespace rz::cli {

std::vector<path> path_entries(const NpmLayout& layout, std::string_view value) {
  std::vector<path> kept;
  for (const auto& entry : layout.split_path(value)) {
    // An empty or relative entry would depend on the current folder, so it is dropped.
    if (entry.empty() || !layout.is_absolute(entry)) continue;
    path dir = platform::path_from_utf8(entry);
    // A trailing separator leaves an empty last component; compare the named ones.
    std::vector<std::string> parts;
    for (const auto& part : dir) {
      if (!part.empty()) parts.push_back(platform::utf8_from_path(part));
    }
    // "/work/app/node_modules/.bin/" gives the last parts "node_modules" and ".bin" and is
    // skipped, with or without the trailing separator.
    if (parts.size() >= 2 && parts[parts.size() - 2] == "node_modules" && parts.back() == ".bin") continue;
    kept.push_back(std::move(dir));
  }
  return kept;
}

Result<SearchPaths> search_paths(const System& system) {
  auto home = system.folders.profile();
  if (!home) return fail(NO_PROFILE_MESSAGE);
  SearchPaths paths;
  paths.home = *home;
  paths.dirs = path_entries(system.layout, system.env.get("PATH").value_or(""));
  // Must be taken before the known folders are appended, or they would count as PATH entries.
  paths.path_count = paths.dirs.size();
  system.layout.append_known_dirs(system.env, paths.home, paths.dirs);
  return paths;
}

path npm_prefix_dir(const System& system, const path& home) { return system.layout.user_prefix(system.env, home); }

path npm_bin_dir(const System& system, const path& home) { return system.layout.bin_dir(npm_prefix_dir(system, home)); }

std::vector<path> find_commands(const System& system, const SearchPaths& paths, std::string_view name) {
  std::vector<path> hits;
  std::unordered_set<std::string> seen;
  for (const auto& dir : paths.dirs) {
    for (const auto& suffix : system.layout.command_suffixes()) {
      path candidate = dir / platform::path_from_utf8(std::string(name) + suffix);
      std::error_code ec;
      if (!std::filesystem::is_regular_file(candidate, ec)) continue;  // links followed
      // A name without a suffix needs execute permission; with a suffix, being a regular file is
      // enough.
      if (suffix.empty() && !platform::is_executable(candidate)) continue;
      auto canonical = std::filesystem::canonical(candidate, ec);
      // The resolved path serves only to spot duplicates, and the path as found is what gets
      // reported. If resolving fails, the candidate's own spelling is the key.
      std::string key = platform::utf8_from_path(ec ? candidate : canonical);
      if (!seen.insert(key).second) continue;
      hits.push_back(candidate);
    }
  }
  return hits;
}

// Compares text and does not touch the disk: "/a/./b/" equals "/a/b", but ".." is not folded and
// links are not resolved.
bool same_dir(const path& a, const path& b) {
  auto parts = [](const path& p) {
    std::vector<std::string> out;
    for (const auto& part : p) {
      if (!part.empty() && part != ".") out.push_back(platform::utf8_from_path(part));
    }
    return out;
  };
  return parts(a) == parts(b);
}

}  // namespace rz::cli
