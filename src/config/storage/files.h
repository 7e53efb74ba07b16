// Guarded reads and checked writes of the tools' configuration files and their backups: links,
// folders and special files are refused, never followed or opened; a file is replaced only
// while it still holds what the caller read, through an owner-only temporary file beside it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/messages.h"
#include "core/result.h"
#include "platform/secure_fs.h"

namespace rz::config {

using Contents = std::vector<std::optional<std::string>>;

// One step of a checked write: the file must hold `expected` (none: must not exist) and is
// to hold `new_content` (none: is removed).
struct WritePlanEntry {
  std::filesystem::path path;
  std::optional<std::string> expected;
  std::optional<std::string> new_content;
};

// The file's UTF-8 text (a byte order mark stays part of it); none when the file or one of its
// folders does not exist.
Result<std::optional<std::string>> read_config_file(platform::SecureFs& fs, const std::filesystem::path& path);

// One entry per path, in order; the first failure ends the reading.
Result<Contents> read_tool_files(platform::SecureFs& fs, const std::vector<std::filesystem::path>& files);

// Writes `new_content` (or removes the file) only while the file holds exactly `expected`,
// looking again after the new content is on the disk, and once more, at which file stands there
// and when it last changed, just before it is renamed into place. The temporary files that
// ended processes of ours left in the folder go first.
// New content equal to the current one leaves the file untouched; a file whose owner may not
// write it is refused. Folders the write made are removed again when it fails.
Status replace_file_checked(platform::SecureFs& fs, const std::filesystem::path& path,
                            const std::optional<std::string>& expected, const std::optional<std::string>& new_content);

// First looks at every step's file: one that no longer holds what the step expects, or one that
// cannot be replaced now (read-only, or held open by another program on Windows), ends the plan
// before anything is written. Then runs the steps in order; when one fails, the finished ones
// are undone in reverse order, each only while its file still holds what the plan wrote.
Status apply_write_plan(platform::SecureFs& fs, const std::vector<WritePlanEntry>& entries);

// The folders from `folder` up that do not exist yet, the deepest first; and their removal
// again, in that order, each only while it is empty (stopping at the first that stays).
std::vector<std::filesystem::path> missing_folders(platform::SecureFs& fs, const std::filesystem::path& folder);
void remove_made_folders(platform::SecureFs& fs, const std::vector<std::filesystem::path>& made);

// SHA-256 as 64 lowercase hex digits; none for none.
std::optional<std::string> sha256_hex(const std::optional<std::string>& bytes);

}  // namespace rz::config
