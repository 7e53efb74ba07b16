#include "workspace/storage/files.h"

#include "core/text.h"
#include "platform/temporary_files.h"
#include "workspace/messages.h"

namespace rz::workspace {
namespace {

using platform::EntryKind;
using platform::FileMode;
using platform::FsErrorKind;

// A fresh temporary file in the folder holding `bytes`, flushed to the disk, with the access of
// the file it is to replace (`like`) or, for a new file, what the umask gives.
Result<std::filesystem::path> write_temporary(platform::SecureFs& fs, const std::filesystem::path& folder,
                                              const std::string& bytes,
                                              const std::optional<std::filesystem::path>& like) {
  auto written = platform::write_owned_temporary(fs, folder, bytes, FileMode::Default, like);
  if (!written) return fail(SAVE_FAILED_MESSAGE);
  return std::move(*written);
}

}  // namespace

Result<bool> check_workspace_folder(platform::SecureFs& fs, const std::filesystem::path& folder) {
  auto info = fs.stat(folder);
  if (!info) return fail(FOLDER_UNUSABLE_MESSAGE);
  if (!*info) return false;
  if ((*info)->kind != EntryKind::Directory) return fail(FOLDER_UNUSABLE_MESSAGE);
  return true;
}

Status ensure_workspace_folder(platform::SecureFs& fs, const std::filesystem::path& folder) {
  if (RZ_TRY(check_workspace_folder(fs, folder))) return ok();
  if (!fs.create_directories(folder, FileMode::Default)) return fail(FOLDER_UNUSABLE_MESSAGE);
  if (RZ_TRY(check_workspace_folder(fs, folder))) return ok();
  return fail(FOLDER_UNUSABLE_MESSAGE);
}

Result<std::optional<std::string>> read_workspace_file(platform::SecureFs& fs, const std::filesystem::path& path) {
  auto info = fs.stat(path);
  if (!info) return fail(FILE_ACCESS_MESSAGE);
  if (!*info) return std::optional<std::string>{};
  if ((*info)->kind != EntryKind::Regular) return fail(FILE_NOT_REGULAR_MESSAGE);
  auto text = fs.read_file(path);
  if (!text) {
    // Something other than a regular file took its place since the look above.
    if (text.error().kind == FsErrorKind::NotRegular) return fail(FILE_NOT_REGULAR_MESSAGE);
    return fail(FILE_UNREADABLE_MESSAGE);
  }
  if (*text && !is_valid_utf8(**text)) return fail(FILE_UNREADABLE_MESSAGE);
  return std::move(*text);
}

Status replace_workspace_file(platform::SecureFs& fs, const std::filesystem::path& path,
                              const std::optional<std::string>& expected,
                              const std::optional<std::string>& replacement) {
  const auto folder = path.parent_path();
  if (folder.empty() || path.filename().empty()) return fail(SAVE_FAILED_MESSAGE);
  if (!fs.create_directories(folder, FileMode::Default)) return fail(SAVE_FAILED_MESSAGE);

  if (expected) {
    auto info = fs.stat(path);
    if (!info || !*info || (*info)->kind != EntryKind::Regular || platform::is_read_only(**info)) {
      return fail(SAVE_FAILED_MESSAGE);
    }
  }

  // The new content is written and flushed before the comparison, so that nothing but the
  // rename or delete stands between the comparison and the commit.
  std::optional<std::filesystem::path> temporary;
  if (replacement) {
    temporary = RZ_TRY(write_temporary(fs, folder, *replacement, expected ? std::optional(path) : std::nullopt));
  }
  auto discard = [&] {
    if (temporary) (void)fs.remove_file(*temporary);
  };

  auto current = read_workspace_file(fs, path);
  if (!current) {
    discard();
    return fail(current.error());
  }
  if (*current != expected) {
    discard();
    return fail(CHANGED_ELSEWHERE_MESSAGE);
  }

  platform::FsResult<void> committed;
  if (!replacement) {
    committed = fs.remove_file(path);
  } else if (expected) {
    committed = fs.move_replace(*temporary, path);
  } else {
    // Fails when a file has appeared since the comparison.
    committed = fs.move_no_replace(*temporary, path);
  }
  if (!committed) {
    discard();
    return fail(SAVE_FAILED_MESSAGE);
  }
  return ok();
}

}  // namespace rz::workspace
