// Paths travel through the program as UTF-8 text; a std::filesystem::path is the system's own
// form of one (bytes on Linux, UTF-16 on Windows). These two functions are the only crossing
// between the two. The standard library's own conversion of narrow text goes through the C
// locale, which on Windows reads UTF-8 one byte per character: never build a path from a
// std::string, or take `.string()` of one, anywhere else.
//
// On Windows a name that is not valid UTF-16 (a lone surrogate) is carried in its three-byte
// generalized UTF-8 form, so every path the system hands out comes back to the same path.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace rz::platform {

std::filesystem::path path_from_utf8(std::string_view text);
std::string utf8_from_path(const std::filesystem::path& path);

// The path with "." and ".." resolved lexically, as the system reads it (on Windows the prefix
// of a share or a verbatim path stays whole, which std::filesystem's own form does not keep).
std::filesystem::path normal_path(const std::filesystem::path& path);

// Whether the text names a folder from the root of a file system, by this system's rule
// (a leading "/" on Linux; on Windows `windows_path_is_absolute`).
bool path_text_is_absolute(std::string_view text);
bool path_is_absolute(const std::filesystem::path& path);

}  // namespace rz::platform
