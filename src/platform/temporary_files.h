// The temporary files of the program's writes, named after the process that writes them:
// ".tmp", six random letters or digits, ".razozuz-", the process id, "-" and when the process
// started. A write killed before its rename leaves such a file (a full copy of the new content,
// keys included); the name tells it from a file of another program, and from one that a process
// of ours still writes, so the next write into the folder can take it away.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/process.h"
#include "platform/secure_fs.h"

namespace rz::platform {

// A fresh name for a temporary file of `owner`; none when no random bytes could be had.
std::optional<std::string> owned_temporary_name(const ProcessIdentity& owner);

// The process that made the temporary file of this name; none for a name that is not one of
// ours (a bare ".tmp" and six characters included: another program may well use that form).
std::optional<ProcessIdentity> temporary_file_owner(std::string_view name);

// A new temporary file of this process in `folder` holding `bytes`, written with
// `SecureFs::write_new_file` and `mode`, or, given `like`, with `write_new_file_like` and the
// access of that file. The temporary files that ended processes of ours left in the folder go
// first.
FsResult<std::filesystem::path> write_owned_temporary(SecureFs& fs, const std::filesystem::path& folder,
                                                      std::string_view bytes, FileMode mode,
                                                      const std::optional<std::filesystem::path>& like = std::nullopt);

// Removes the temporary files of ours directly inside `folder` whose process has ended. Never a
// file of another name, one whose process runs or cannot be told to have ended, or anything but
// a regular file. Answers how many went.
std::size_t remove_stale_temporaries(SecureFs& fs, const std::filesystem::path& folder);

// Replaces (or creates) the file, and its folder where missing, through a temporary file of
// ours beside it (write_owned_temporary, with `mode` or the access of `like`) moved into place,
// so that a write cut short leaves a file the next write there takes away.
FsResult<void> replace_through_temporary(SecureFs& fs, const std::filesystem::path& path, std::string_view bytes,
                                         FileMode mode,
                                         const std::optional<std::filesystem::path>& like = std::nullopt);

// As replace_through_temporary, with the file's own access from the first byte (a new file gets
// the Default mode).
FsResult<void> replace_keeping_access(SecureFs& fs, const std::filesystem::path& path, std::string_view bytes);

}  // namespace rz::platform
