// npm installs a new version into a private staging folder inside the target prefix; once
// checked, its package folder and commands are swapped into place. Earlier files are moved
// aside first and put back in reverse order when a move fails; when even that cannot put
// everything back, the staging folder stays so the earlier files are not lost.
//
// Each staging folder records the process that made it. A folder whose program ended without
// cleaning up (killed mid-install) is removed by the next install, never while its owner runs.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "catalog/ids.h"
#include "cli/layout.h"
#include "cli/messages.h"
#include "core/result.h"

namespace rz::cli {

// The renames of a swap, behind a seam so tests can make one fail.
class SwapFiles {
 public:
  virtual ~SwapFiles() = default;
  // Moves `from` onto `to`, replacing a file there (rename(2)).
  virtual std::error_code rename(const std::filesystem::path& from, const std::filesystem::path& to);
};

SwapFiles& real_swap_files();

class Staging {
 public:
  Staging(std::filesystem::path prefix, std::filesystem::path dir) : prefix_(std::move(prefix)), dir_(std::move(dir)) {}
  Staging(Staging&& other) noexcept;
  Staging& operator=(Staging&&) = delete;
  ~Staging();

  const std::filesystem::path& prefix() const { return prefix_; }
  const std::filesystem::path& dir() const { return dir_; }
  // Keeps the folder on disk for good.
  void keep() { kept_ = true; }

 private:
  std::filesystem::path prefix_;
  std::filesystem::path dir_;
  bool kept_ = false;
  bool owns_ = true;
};

// Removes the staging folders directly inside the package folder `modules` that were left by
// programs no longer running (platform/owner_file.h): never a link, never one whose owner runs
// or cannot be told, never one holding backups of earlier files, and one without a readable
// owner only past UNOWNED_FOLDER_AGE.
void remove_stale_stagings(const std::filesystem::path& modules,
                           std::filesystem::file_time_type now = std::filesystem::file_time_type::clock::now());

// A fresh ".razozuz-XXXXXX" folder in the prefix's package folder, owned by this process; the
// stale folders of ended programs go first.
Result<Staging> create_staging(const NpmLayout& layout, const std::filesystem::path& prefix);

// Swaps the staged package folder and commands into the prefix (the staging is used up).
Status swap_staged_install(const NpmLayout& layout, Staging staging, const catalog::AppId& id, bool had_previous,
                           SwapFiles& files = real_swap_files());

// Whether `dir` holds a backup "previous-N" for any N in [first, last].
bool backups_remain(const std::filesystem::path& dir, int first, int last);

}  // namespace rz::cli
