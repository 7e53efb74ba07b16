#include "config/storage/files.h"

#include "core/crypto.h"
#include "core/text.h"
#include "platform/temporary_files.h"

namespace rz::config {

Result<std::optional<std::string>> read_config_file(platform::SecureFs& fs, const std::filesystem::path& path) {
  auto content = fs.read_file(path);
  if (!content) {
    // A FIFO, socket or device is refused like a link: opening it could block or read
    // something that is not a file at all.
    if (content.error().kind == platform::FsErrorKind::NotRegular) return fail(std::string(NOT_REGULAR_MESSAGE));
    return fail(std::string(READ_MESSAGE));
  }
  if (*content && !is_valid_utf8(**content)) return fail(std::string(READ_MESSAGE));
  return std::move(*content);
}

Result<Contents> read_tool_files(platform::SecureFs& fs, const std::vector<std::filesystem::path>& files) {
  Contents contents;
  contents.reserve(files.size());
  for (const auto& file : files) contents.push_back(RZ_TRY(read_config_file(fs, file)));
  return contents;
}

namespace {

// The new content in a fresh owner-only file beside the target, flushed to the disk.
Result<std::filesystem::path> write_temporary(platform::SecureFs& fs, const std::filesystem::path& folder,
                                              const std::string& bytes) {
  auto written = platform::write_owned_temporary(fs, folder, bytes, platform::FileMode::OwnerOnly);
  if (!written) return fail(std::string(WRITE_MESSAGE));
  return std::move(*written);
}

// A regular file its user made read-only on purpose is not replaced.
bool is_read_only(platform::SecureFs& fs, const std::filesystem::path& path) {
  auto info = fs.stat(path);
  return info && *info && (**info).kind == platform::EntryKind::Regular && platform::is_read_only(**info);
}

}  // namespace

std::vector<std::filesystem::path> missing_folders(platform::SecureFs& fs, const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> missing;
  for (auto dir = folder; !dir.empty() && dir.has_relative_path(); dir = dir.parent_path()) {
    auto info = fs.stat(dir);
    if (!info || *info) break;
    missing.push_back(dir);
  }
  return missing;
}

void remove_made_folders(platform::SecureFs& fs, const std::vector<std::filesystem::path>& made) {
  for (const auto& dir : made) {
    if (!fs.remove_empty_folder(dir)) return;
  }
}

Status replace_file_checked(platform::SecureFs& fs, const std::filesystem::path& path,
                            const std::optional<std::string>& expected, const std::optional<std::string>& new_content) {
  auto current = RZ_TRY(read_config_file(fs, path));
  if (current != expected) return fail(std::string(CHANGED_MESSAGE));
  if (new_content == current) return ok();
  if (current && is_read_only(fs, path)) return fail(std::string(WRITE_MESSAGE));
  if (!new_content) {
    if (!fs.remove_file(path)) return fail(std::string(WRITE_MESSAGE));
    return ok();
  }
  if (!path.has_parent_path() || !path.has_filename()) return fail(std::string(WRITE_MESSAGE));

  // The folders this write makes go again when it fails.
  const auto folder = path.parent_path();
  const auto made = missing_folders(fs, folder);
  if (!fs.create_directories(folder, platform::FileMode::OwnerOnly)) {
    remove_made_folders(fs, made);
    return fail(std::string(WRITE_MESSAGE));
  }
  auto temporary = write_temporary(fs, folder, *new_content);
  if (!temporary) {
    remove_made_folders(fs, made);
    return fail(std::move(temporary).error());
  }
  auto abandon = [&](std::string message) {
    (void)fs.remove_file(*temporary);
    remove_made_folders(fs, made);
    return fail(std::move(message));
  };

  // Written and flushed before the second look, so only the rename follows it: a change that
  // another program made meanwhile is caught instead of overwritten. The version is taken
  // before the content is read again and is looked at once more right before the rename, so a
  // file put in place or changed after the read is caught too.
  auto seen = fs.file_version(path);
  if (!seen)
    return abandon(
        std::string(seen.error().kind == platform::FsErrorKind::NotRegular ? NOT_REGULAR_MESSAGE : READ_MESSAGE));
  auto again = read_config_file(fs, path);
  if (!again) return abandon(std::move(again).error());
  if (*again != expected || seen->has_value() != expected.has_value()) return abandon(std::string(CHANGED_MESSAGE));
  auto committed =
      expected ? fs.move_replace_if_unchanged(*temporary, path, **seen) : fs.move_no_replace(*temporary, path);
  if (!committed) {
    const auto kind = committed.error().kind;
    const bool changed = kind == platform::FsErrorKind::Exists || kind == platform::FsErrorKind::Changed;
    return abandon(std::string(changed ? CHANGED_MESSAGE : WRITE_MESSAGE));
  }
  return ok();
}

namespace {

// Looked at before the first step: a file that was changed meanwhile, that the user made
// read-only or that another program holds open (which Windows will not rename over) would fail
// its step only after the steps before it, the backup first of all, were written. Each is
// refused before anything is.
Status check_plan(platform::SecureFs& fs, const std::vector<WritePlanEntry>& entries) {
  for (const auto& entry : entries) {
    auto current = RZ_TRY(read_config_file(fs, entry.path));
    if (current != entry.expected) return fail(std::string(CHANGED_MESSAGE));
    if (!current || entry.new_content == current) continue;
    if (is_read_only(fs, entry.path)) return fail(std::string(WRITE_MESSAGE));
    auto held = fs.held_open(entry.path);
    if (!held || *held) return fail(std::string(WRITE_MESSAGE));
  }
  return ok();
}

}  // namespace

Status apply_write_plan(platform::SecureFs& fs, const std::vector<WritePlanEntry>& entries) {
  RZ_CHECK(check_plan(fs, entries));
  // Per step, the folders it had to make, so that undoing a new file takes them away too.
  std::vector<std::vector<std::filesystem::path>> made(entries.size());
  for (std::size_t k = 0; k < entries.size(); ++k) {
    const auto& entry = entries[k];
    if (!entry.expected && entry.path.has_parent_path()) made[k] = missing_folders(fs, entry.path.parent_path());
    auto done = replace_file_checked(fs, entry.path, entry.expected, entry.new_content);
    if (done) continue;
    for (std::size_t i = k; i-- > 0;) {
      const auto& undo = entries[i];
      if (!replace_file_checked(fs, undo.path, undo.new_content, undo.expected))
        return fail(std::string(ROLLBACK_MESSAGE));
      if (!undo.expected) remove_made_folders(fs, made[i]);
    }
    return done;
  }
  return ok();
}

std::optional<std::string> sha256_hex(const std::optional<std::string>& bytes) {
  if (!bytes) return std::nullopt;
  return rz::sha256_hex(*bytes);
}

}  // namespace rz::config
