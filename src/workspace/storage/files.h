// The workspace's own file steps on top of the SecureFs port: the folder check, the guarded read
// every workspace file goes through, and compare-and-replace, which changes a file only while it
// still holds exactly what was read from it. A new workspace file gets the default mode; a
// replaced one keeps its own.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "core/result.h"
#include "platform/secure_fs.h"

namespace rz::workspace {

// Whether the folder exists as a real directory (not a link to one); a message when something
// else stands there or it cannot be examined.
Result<bool> check_workspace_folder(platform::SecureFs& fs, const std::filesystem::path& folder);

// Creates the folder and its missing parents when absent.
Status ensure_workspace_folder(platform::SecureFs& fs, const std::filesystem::path& folder);

// The file's text; absent when there is no file. Links, directories and special files (FIFOs,
// devices) are refused without opening them.
Result<std::optional<std::string>> read_workspace_file(platform::SecureFs& fs, const std::filesystem::path& path);

// One step of a write plan: while the file holds exactly `expected` (absent: while there is no
// file), gives it `replacement` (absent: deletes it). A failure leaves the file as it was.
Status replace_workspace_file(platform::SecureFs& fs, const std::filesystem::path& path,
                              const std::optional<std::string>& expected,
                              const std::optional<std::string>& replacement);

}  // namespace rz::workspace
