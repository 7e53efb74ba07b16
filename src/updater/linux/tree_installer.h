// The Linux installer of an update. A per-user install keeps the program in one tree,
// PREFIX/lib/razozuz (bin/razozuz, the desktop entry and icon, and the marker ".razozuz-tree");
// PREFIX/bin/razozuz and the desktop entry in PREFIX/share point into it. A release archive
// holds that tree as its one top folder "razozuz". Installing an update:
//   1. unpack the archive into a new folder beside the tree (same file system);
//   2. check what came out: one folder "razozuz" with the marker and the program, every entry
//      inside it (links included);
//   3. swap the two trees in one step (renameat2 RENAME_EXCHANGE; where the file system cannot,
//      two renames, the first undone when the second fails);
//   4. remove the old tree.
// Up to step 3 the installed tree is untouched; after it the new one is in place.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "updater/installer.h"

namespace rz::updater {

inline constexpr const char* TREE_MARKER = ".razozuz-tree";
inline constexpr const char* TREE_FOLDER = "razozuz";

class TreeInstaller final : public Installer {
 public:
  // `tree`: the installed tree; `program`: the running program's path inside it.
  TreeInstaller(std::filesystem::path tree, std::filesystem::path program, Unpacker unpack);

  // The installer of the tree the running program was started from; absent when the program
  // does not run from an installed tree (a build folder, for one).
  static std::optional<TreeInstaller> for_running_program(Unpacker unpack);

  Result<void> install(const std::filesystem::path& package, const std::string& version) override;
  Result<void> restart_after_exit() override;
  void remove_leftovers() override;

  const std::filesystem::path& tree() const { return tree_; }

 private:
  std::filesystem::path tree_;
  std::filesystem::path program_;
  Unpacker unpack_;
};

// Whether everything below `root` stays inside it: no entry but folders, regular files and
// links whose target resolves below `root`. The error names the first offender.
Result<void> check_tree_contained(const std::filesystem::path& root);

}  // namespace rz::updater
