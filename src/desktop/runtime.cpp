#include "desktop/runtime.h"

#include <optional>
#include <system_error>
#include <vector>

#include "archive/unpack.h"
#include "core/crypto.h"
#include "desktop/messages.h"
#include "download/messages.h"
#include "platform/file_ops.h"
#include "platform/owner_file.h"
#include "platform/path_text.h"

namespace rz::desktop {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view CURRENT = "current";
constexpr std::string_view UNPACK_PREFIX = ".unpack-";
// The archive's place inside an unpack folder, beside the owner file.
constexpr std::string_view UNPACKED = "files";

fs::file_type kind_of(const fs::path& p) {
  std::error_code ec;
  return fs::symlink_status(p, ec).type();
}

bool is_regular(const fs::path& p) { return kind_of(p) == fs::file_type::regular; }

// The folder that holds bin/node: the unpacked folder itself, or its one top folder (the
// official archives wrap everything in node-v<V>-<os>-<arch>/).
std::optional<fs::path> runtime_root(const fs::path& unpacked) {
  if (is_regular(unpacked / "bin" / "node")) return unpacked;
  std::vector<fs::path> tops;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(unpacked, ec)) tops.push_back(entry.path());
  if (ec || tops.size() != 1 || kind_of(tops[0]) != fs::file_type::directory) return std::nullopt;
  if (!is_regular(tops[0] / "bin" / "node")) return std::nullopt;
  return tops[0];
}

// A fresh name `base` + "-" + six random characters under `dir`.
fs::path fresh_path(const fs::path& dir, const std::string& base) {
  for (;;) {
    fs::path p = dir / (base + "-" + random_alphanumeric(6));
    if (kind_of(p) == fs::file_type::not_found) return p;
  }
}

// Puts a link at `at` pointing to `target` in one rename, replacing a link that stands there.
bool place_link(const fs::path& at, const fs::path& target) {
  std::error_code ec;
  fs::path temp = fresh_path(at.parent_path(), "." + platform::utf8_from_path(at.filename()) + ".razozuz");
  fs::create_symlink(target, temp, ec);
  if (ec) return false;
  fs::rename(temp, at, ec);
  if (ec) {
    fs::remove(temp, ec);
    return false;
  }
  return true;
}

// What a link of ours in the command folder points to.
fs::path through_current(const RuntimePlace& place, const char* command) {
  return place.runtimes_dir / CURRENT / "bin" / command;
}

// A new unpack folder that names this process as its owner.
Result<fs::path> make_unpack_folder(const fs::path& runtimes_dir) {
  auto dir = platform::make_owned_folder(runtimes_dir, UNPACK_PREFIX);
  if (!dir) return fail(download::INSTALLER_WRITE_FAILED);
  return std::move(*dir);
}

// Unpacks the archive into `work` and answers the folder that holds bin/node. Every link must
// stay inside that folder, since it is all that is kept.
Result<fs::path> unpack_runtime(const fs::path& archive, const fs::path& work, const std::atomic<bool>& cancel) {
  const fs::path unpacked = work / UNPACKED;
  auto unpacking = archive::unpack_tar_xz(archive, unpacked, &cancel);
  if (!unpacking) {
    switch (unpacking.error().kind) {
      case archive::ArchiveErrorKind::Cancelled: return fail(download::CANCELLED);
      case archive::ArchiveErrorKind::Io: return fail(download::INSTALLER_WRITE_FAILED);
      case archive::ArchiveErrorKind::Unsafe:
      case archive::ArchiveErrorKind::Corrupt: return fail(BAD_DIGEST);
    }
  }
  auto root = runtime_root(unpacked);
  if (!root || !archive::links_stay_inside(*root)) return fail(BAD_DIGEST);
  if (cancel.load()) return fail(download::CANCELLED);
  return *root;
}

// The runtime folder a `current` link names, when it is a plain name inside the folder.
std::optional<fs::path> current_runtime(const fs::path& runtimes_dir) {
  fs::path link = runtimes_dir / CURRENT;
  if (kind_of(link) != fs::file_type::symlink) return std::nullopt;
  std::error_code ec;
  fs::path target = fs::read_symlink(link, ec);
  if (ec || target.has_parent_path() || target.empty() || target == "." || target == "..") return std::nullopt;
  return runtimes_dir / target;
}

}  // namespace

fs::path runtimes_dir_under(const fs::path& local_app_data) {
  return local_app_data / "cc.razozuz.desktop" / "runtimes";
}

std::string runtime_folder_name(std::string_view url) {
  std::string_view name = url.substr(url.rfind('/') == std::string_view::npos ? 0 : url.rfind('/') + 1);
  name = name.substr(0, name.find_first_of("?#"));
  constexpr std::string_view ext = ".tar.xz";
  if (name.size() <= ext.size() || !name.ends_with(ext)) return "node";
  name.remove_suffix(ext.size());
  for (char c : name) {
    bool plain =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_';
    if (!plain) return "node";
  }
  if (name.front() == '.') return "node";
  return std::string(name);
}

std::optional<fs::path> foreign_command(const RuntimePlace& place) {
  for (const char* command : NODE_COMMANDS) {
    const fs::path at = place.command_dir / command;
    auto kind = kind_of(at);
    if (kind == fs::file_type::not_found) continue;
    std::error_code ec;
    if (kind == fs::file_type::symlink && fs::read_symlink(at, ec) == through_current(place, command) && !ec) continue;
    return at;
  }
  return std::nullopt;
}

std::string foreign_command_message(const fs::path& command) {
  return std::string(FOREIGN_COMMAND_PREFIX) + platform::utf8_from_path(command) + FOREIGN_COMMAND_SUFFIX;
}

bool is_runtime_command(const RuntimePlace& place, const fs::path& command) {
  std::error_code ec;
  const fs::path real = fs::canonical(command, ec);
  if (ec) return false;
  const fs::path runtimes = fs::canonical(place.runtimes_dir, ec);
  if (ec) return false;
  const fs::path inside = real.lexically_relative(runtimes);
  return !inside.empty() && *inside.begin() != ".." && *inside.begin() != ".";
}

Status install_node_runtime(const fs::path& archive, const std::string& folder_name, const RuntimePlace& place,
                            const std::atomic<bool>& cancel) {
  // Never replace a command of the user's own: only links of ours may stand where ours go.
  if (auto command = foreign_command(place)) return fail(foreign_command_message(*command));
  std::error_code ec;
  fs::create_directories(place.runtimes_dir, ec);
  if (ec) return fail(download::INSTALLER_WRITE_FAILED);
  fs::create_directories(place.command_dir, ec);
  if (ec) return fail(download::INSTALLER_WRITE_FAILED);

  remove_left_over_unpacks(place.runtimes_dir);
  const fs::path work = RZ_TRY(make_unpack_folder(place.runtimes_dir));
  struct Cleanup {
    fs::path dir;
    ~Cleanup() {
      std::error_code ignored;
      fs::remove_all(dir, ignored);
    }
  } cleanup{work};
  const fs::path root = RZ_TRY(unpack_runtime(archive, work, cancel));

  const std::optional<fs::path> previous = current_runtime(place.runtimes_dir);
  fs::path target = place.runtimes_dir / folder_name;
  if (kind_of(target) != fs::file_type::not_found) target = fresh_path(place.runtimes_dir, folder_name);
  fs::rename(root, target, ec);
  if (ec) return fail(download::INSTALLER_WRITE_FAILED);

  // The switch: from here on the new runtime is the one in use.
  if (!place_link(place.runtimes_dir / CURRENT, target.filename())) {
    fs::remove_all(target, ec);
    return fail(download::INSTALLER_WRITE_FAILED);
  }
  for (const char* command : NODE_COMMANDS) {
    const fs::path at = place.command_dir / command;
    const fs::path through = through_current(place, command);
    if (kind_of(target / "bin" / command) == fs::file_type::not_found) {
      // A link of ours to a command the new runtime lacks would only dangle.
      std::error_code ignored;
      if (kind_of(at) == fs::file_type::symlink && fs::read_symlink(at, ignored) == through) fs::remove(at, ignored);
      continue;
    }
    if (!place_link(at, through)) return fail(download::INSTALLER_WRITE_FAILED);
  }
  if (previous && previous->filename() != target.filename()) fs::remove_all(*previous, ec);
  return ok();
}

void remove_left_over_unpacks(const fs::path& runtimes_dir, fs::file_time_type now) {
  platform::remove_left_over_folders(runtimes_dir, UNPACK_PREFIX, now);
}

void sweep_runtimes_at_startup(const std::optional<fs::path>& local_app_data) {
  if (local_app_data && platform::path_is_absolute(*local_app_data))
    remove_left_over_unpacks(runtimes_dir_under(*local_app_data));
}

}  // namespace rz::desktop
