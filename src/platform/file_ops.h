// File-system operations beyond SecureFs and std::filesystem, for files the program does not
// guard as its own: presence without following links, renames with the system's error, and a
// folder created only when nothing stands at its path.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

namespace rz::platform {

// Whether anything, a dangling link included, stands at the path.
bool entry_exists(const std::filesystem::path& path);

// Whether a symbolic link (or, on Windows, any reparse point) stands at the path.
bool is_link(const std::filesystem::path& path);

// Moves `from` onto `to`, replacing a file there; the system's error on failure.
std::error_code rename_entry(const std::filesystem::path& from, const std::filesystem::path& to);

enum class MakeDir { Created, Exists, Failed };
// Creates one folder (its parent must exist) readable by everyone, writable by the user.
MakeDir make_directory(const std::filesystem::path& path);

// Whether the path's own form (bytes here, UTF-16 on Windows) is valid text, so it can be shown
// and handed on as UTF-8 without loss.
bool path_is_utf8(const std::filesystem::path& path);

// A new folder of the user's own inside `parent`, named `prefix` and random characters.
std::optional<std::filesystem::path> make_unique_directory(const std::filesystem::path& parent,
                                                           std::string_view prefix);

}  // namespace rz::platform
