#include "download/sweep.h"

#include <system_error>

#include "core/text.h"
#include "download/installer.h"
#include "platform/path_text.h"

namespace rz::download {
namespace {

namespace fs = std::filesystem;

bool same_path(const fs::path& a, const fs::path& b) { return std::equal(a.begin(), a.end(), b.begin(), b.end()); }

// stem + "-" + six letters or digits + ext.
bool matches(std::string_view name, std::string_view stem, std::string_view ext) {
  if (name.size() != stem.size() + 1 + 6 + ext.size()) return false;
  if (!name.starts_with(stem) || !name.ends_with(ext) || name[stem.size()] != '-') return false;
  return is_staging_suffix(name.substr(stem.size() + 1, 6));
}

// At least 86,400 whole seconds since the last modification; a time in the future is not.
bool is_stale(const fs::path& path, fs::file_time_type now) {
  std::error_code ec;
  auto modified = fs::last_write_time(path, ec);
  if (ec || modified > now) return false;
  return std::chrono::duration_cast<std::chrono::seconds>(now - modified) >= STALE_AGE;
}

}  // namespace

bool is_staging_suffix(std::string_view text) { return is_ascii_alphanumeric(text, 6); }

bool is_swept_installer_name(std::string_view name) {
  return matches(name, "ChatGPT-arm64", ".msix") || matches(name, "ChatGPT-x64", ".msix") ||
         matches(name, "WorkBuddy", ".exe");
}

void sweep_installers(const fs::path& installers, const fs::path& folder, const std::optional<fs::path>& named,
                      fs::file_time_type now) {
  if (!folder.has_parent_path() || !same_path(folder.parent_path(), installers)) return;
  const std::string folder_name = platform::utf8_from_path(folder.filename());
  if (!is_valid_utf8(folder_name) || !folder_name.starts_with(STAGING_PREFIX) ||
      !is_staging_suffix(std::string_view(folder_name).substr(STAGING_PREFIX.size())))
    return;
  std::error_code ec;
  if (fs::symlink_status(folder, ec).type() != fs::file_type::directory || ec) return;
  bool remove_folder = is_stale(folder, now);

  fs::directory_iterator entries(folder, ec);
  if (ec) return;
  // Stepped with an error code: a listing that fails half-way ends the walk quietly.
  for (; entries != fs::directory_iterator(); entries.increment(ec)) {
    if (ec) break;
    const fs::path path = entries->path();
    const std::string name = platform::utf8_from_path(path.filename());
    if (!is_valid_utf8(name) || !is_swept_installer_name(name)) continue;
    if (named && !same_path(path, *named)) continue;
    std::error_code status_error;
    auto type = fs::symlink_status(path, status_error).type();
    if (status_error || type == fs::file_type::directory || type == fs::file_type::symlink ||
        type == fs::file_type::not_found)
      continue;
    if (!named && !is_stale(path, now)) continue;
    std::error_code remove_error;
    if (fs::remove(path, remove_error) && !remove_error) remove_folder = true;
  }
  if (remove_folder) {
    std::error_code remove_error;
    fs::remove(folder, remove_error);  // only an empty folder goes
  }
}

void sweep_installers_at_startup(const platform::KnownFolders& folders) {
  auto installers = installers_dir(folders);
  if (!installers) return;
  std::error_code ec;
  fs::directory_iterator entries(*installers, ec);
  if (ec) return;
  for (; entries != fs::directory_iterator(); entries.increment(ec)) {
    if (ec) break;
    sweep_installers(*installers, entries->path(), std::nullopt);
  }
}

void sweep_installers_at_startup(const app::AppHandle& app) { sweep_installers_at_startup(app.ports().folders); }

void remove_installer(const platform::KnownFolders& folders, const fs::path& path) {
  auto installers = installers_dir(folders);
  if (!installers || !path.has_parent_path()) return;
  sweep_installers(*installers, path.parent_path(), path);
}

}  // namespace rz::download
