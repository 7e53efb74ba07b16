#include "cli/staging.h"

#include <vector>

#include "cli/package.h"
#include "platform/file_ops.h"
#include "platform/owner_file.h"
#include "platform/path_text.h"

namespace rz::cli {
namespace fs = std::filesystem;

namespace {

// Whether anything, a dangling link included, stands at the path.
bool present(const fs::path& p) { return platform::entry_exists(p); }

bool is_link(const fs::path& p) { return platform::is_link(p); }

constexpr std::string_view STAGING_NAME_PREFIX = ".razozuz-";

struct Item {
  fs::path source;
  fs::path target;
};

}  // namespace

std::error_code SwapFiles::rename(const fs::path& from, const fs::path& to) { return platform::rename_entry(from, to); }

SwapFiles& real_swap_files() {
  static SwapFiles files;
  return files;
}

Staging::Staging(Staging&& other) noexcept
    : prefix_(std::move(other.prefix_)), dir_(std::move(other.dir_)), kept_(other.kept_), owns_(other.owns_) {
  other.owns_ = false;
}

Staging::~Staging() {
  if (!owns_ || kept_ || dir_.empty()) return;
  std::error_code ec;
  fs::remove_all(dir_, ec);
}

// An install killed during the swap may hold the user's earlier files only in its folder.
void remove_stale_stagings(const fs::path& modules, fs::file_time_type now) {
  platform::remove_left_over_folders(modules, STAGING_NAME_PREFIX, now,
                                     [](const fs::path& dir) { return !backups_remain(dir, 0, 3); });
}

Result<Staging> create_staging(const NpmLayout& layout, const fs::path& prefix) {
  fs::path modules = layout.modules_dir(prefix);
  std::error_code ec;
  fs::create_directories(modules, ec);
  if (ec || !fs::is_directory(modules, ec)) return fail(STAGING_WRITE_MESSAGE);
  remove_stale_stagings(modules);
  auto dir = platform::make_owned_folder(modules, STAGING_NAME_PREFIX);
  if (!dir) return fail(STAGING_WRITE_MESSAGE);
  return Staging(prefix, std::move(*dir));
}

bool backups_remain(const fs::path& dir, int first, int last) {
  for (int n = first; n <= last; ++n) {
    // A backup of a relative link dangles inside the staging folder: it still counts.
    if (present(dir / ("previous-" + std::to_string(n)))) return true;
  }
  return false;
}

Status swap_staged_install(const NpmLayout& layout, Staging staging, const catalog::AppId& id, bool had_previous,
                           SwapFiles& files) {
  CliPackage package = RZ_TRY(cli_package(id));
  const fs::path& prefix = staging.prefix();
  const fs::path& dir = staging.dir();

  fs::path package_target = layout.modules_dir(prefix) / platform::path_from_utf8(package.package);
  if (is_link(package_target)) return fail(FOREIGN_FILES_MESSAGE);
  if (!had_previous && present(package_target)) return fail(FOREIGN_FILES_MESSAGE);

  std::vector<Item> items;
  items.push_back({layout.modules_dir(dir) / platform::path_from_utf8(package.package), package_target});
  for (const auto& shim : layout.shim_names(package.bin)) {
    fs::path source = layout.bin_dir(dir) / platform::path_from_utf8(shim);
    fs::path target = layout.bin_dir(prefix) / platform::path_from_utf8(shim);
    // npm's command is a file on Windows and a link into the package on Linux.
    if (!layout.is_staged_command(source)) return fail(VERIFY_FAILED_MESSAGE);
    if (present(target)) {
      if (!had_previous || !layout.owned_by_package(target, package.package)) return fail(FOREIGN_FILES_MESSAGE);
    }
    items.push_back({source, target});
  }

  for (const auto& item : items) {
    if (!item.target.has_parent_path()) return fail(STAGING_WRITE_MESSAGE);
    std::error_code ec;
    fs::create_directories(item.target.parent_path(), ec);
    if (ec) return fail(STAGING_WRITE_MESSAGE);
  }

  std::vector<std::size_t> applied;
  bool stopped = false;
  for (std::size_t n = 0; n < items.size() && !stopped; ++n) {
    fs::path backup = dir / ("previous-" + std::to_string(n));
    if (present(items[n].target)) {
      if (files.rename(items[n].target, backup)) {
        stopped = true;
        break;
      }
    }
    applied.push_back(n);
    if (files.rename(items[n].source, items[n].target)) stopped = true;
  }
  if (!stopped) return ok();  // the staging folder goes with its backups

  for (auto it = applied.rbegin(); it != applied.rend(); ++it) {
    const Item& item = items[*it];
    fs::path backup = dir / ("previous-" + std::to_string(*it));
    if (present(item.target)) (void)files.rename(item.target, item.source);
    if (present(backup)) (void)files.rename(backup, item.target);
  }
  if (backups_remain(dir, 0, static_cast<int>(items.size()) - 1)) {
    staging.keep();
    return fail(SWAP_INTERRUPTED_PREFIX + platform::utf8_from_path(dir));
  }
  return fail(SWAP_FAILED_MESSAGE);
}

}  // namespace rz::cli
