#include "cli/staging.h"

#include <vector>

#include "cli/package.h"
#include "core/crypto.h"
#include "platform/file_ops.h"
#include "platform/owner_file.h"
#include "platform/path_text.h"

namespace rz::cli {
namespace fs = std::filesystem;

namespace {

// Whether anything, a dangling link included, stands at the path.
bool present(const fs::path& p) { return platform::entry_exists(p); }

bool is_link(const fs::path& p) { return platform::is_link(p); }

std::string random_name() {
  static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string bytes = random_bytes(6);
  std::string name = ".razozuz-";
  for (unsigned char b : bytes) name += alphabet[b % 62];
  return name;
}

constexpr std::string_view STAGING_NAME_PREFIX = ".razozuz-";

// ".razozuz-" and exactly six ASCII letters or digits, as `random_name` makes them.
bool is_staging_name(const std::string& name) {
  if (name.size() != STAGING_NAME_PREFIX.size() + 6 || name.rfind(STAGING_NAME_PREFIX, 0) != 0) return false;
  for (std::size_t n = STAGING_NAME_PREFIX.size(); n < name.size(); ++n) {
    char c = name[n];
    bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!alnum) return false;
  }
  return true;
}

// Whether the folder, made by a program that no longer runs, may go. An install killed during
// the swap may hold the user's earlier files only there.
bool is_left_over(const fs::path& dir, fs::file_time_type now) {
  return !platform::is_link(dir) && !backups_remain(dir, 0, 3) && platform::left_by_ended_program(dir, now);
}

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

void remove_stale_stagings(const fs::path& modules, fs::file_time_type now) {
  std::error_code ec;
  std::vector<fs::path> left_over;
  for (fs::directory_iterator it(modules, fs::directory_options::skip_permission_denied, ec), end; !ec && it != end;
       it.increment(ec)) {
    try {
      const fs::path& entry = it->path();
      if (is_staging_name(platform::utf8_from_path(entry.filename())) && is_left_over(entry, now))
        left_over.push_back(entry);
    } catch (...) {
      // A name that cannot be read as text is none of ours.
    }
  }
  // remove_all takes links inside away without following them; a failure leaves the rest.
  for (const auto& dir : left_over) fs::remove_all(dir, ec);
}

Result<Staging> create_staging(const NpmLayout& layout, const fs::path& prefix) {
  fs::path modules = layout.modules_dir(prefix);
  std::error_code ec;
  fs::create_directories(modules, ec);
  if (ec || !fs::is_directory(modules, ec)) return fail(STAGING_WRITE_MESSAGE);
  remove_stale_stagings(modules);
  for (int attempt = 0; attempt < 16; ++attempt) {
    fs::path dir;
    try {
      dir = modules / random_name();
    } catch (...) {
      return fail(STAGING_WRITE_MESSAGE);
    }
    auto made = platform::make_directory(dir);
    if (made == platform::MakeDir::Created) {
      Staging staging(prefix, dir);
      if (!platform::write_owner_file(dir)) return fail(STAGING_WRITE_MESSAGE);  // dropping it removes the folder
      return staging;
    }
    if (made == platform::MakeDir::Failed) return fail(STAGING_WRITE_MESSAGE);
  }
  return fail(STAGING_WRITE_MESSAGE);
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
