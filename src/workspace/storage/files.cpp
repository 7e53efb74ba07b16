#include "workspace/storage/files.h"

#include <random>

#include "workspace/messages.h"
#include "core/text.h"

namespace rz::workspace {
namespace {

using platform::EntryKind;
using platform::FileMode;
using platform::FsErrorKind;

// ".tmp" and six random letters or digits.
std::string temporary_name() {
  static constexpr std::string_view alphabet =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  thread_local std::mt19937 generator{std::random_device{}()};
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::string name = ".tmp";
  for (int i = 0; i < 6; ++i) name += alphabet[pick(generator)];
  return name;
}

// A fresh temporary file in the folder holding `bytes`, flushed to the disk. Each name is
// created exclusively, so a file that already exists is never reused.
Result<std::filesystem::path> write_temporary(platform::SecureFs& fs, const std::filesystem::path& folder,
                                              const std::string& bytes) {
  for (int attempt = 0; attempt < 16; ++attempt) {
    auto candidate = folder / temporary_name();
    auto written = fs.write_new_file(candidate, bytes, FileMode::Default);
    if (written) return candidate;
    if (written.error().kind != FsErrorKind::Exists) return fail(SAVE_FAILED_MESSAGE);
  }
  return fail(SAVE_FAILED_MESSAGE);
}

// Owner write permission: without it the file counts as read-only (rename would replace it all
// the same, and root may write anything, so the mode is what is asked).
bool is_read_only(const platform::FileInfo& info) { return (info.mode & 0200) == 0; }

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
    if (!info || !*info || (*info)->kind != EntryKind::Regular || is_read_only(**info)) {
      return fail(SAVE_FAILED_MESSAGE);
    }
  }

  // The new content is written and flushed before the comparison, so that nothing but the
  // rename or delete stands between the comparison and the commit.
  std::optional<std::filesystem::path> temporary;
  if (replacement) temporary = RZ_TRY(write_temporary(fs, folder, *replacement));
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
