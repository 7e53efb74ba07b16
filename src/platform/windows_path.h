// The Windows rules for path text, as plain functions of the text, so both builds test them:
// which prefixes a path begins with, which paths are absolute, and the extended form that lifts
// the 260-character limit of the wide file functions.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace rz::platform {

enum class WindowsPrefix {
  None,          // relative ("a\b"), rooted ("\a") or drive-relative without its drive ("C:a" is Disk)
  Disk,          // "C:"
  Unc,           // "\\server\share"
  Device,        // "\\.\name"
  Verbatim,      // "\\?\name"
  VerbatimDisk,  // "\\?\C:"
  VerbatimUnc,   // "\\?\UNC\server\share"
};

struct WindowsRoot {
  WindowsPrefix prefix = WindowsPrefix::None;
  std::size_t length = 0;  // of the prefix, in code units
};

// The prefix a path begins with. "\" and "/" both separate, except after "\\?\", where only "\"
// does (the verbatim form hands the rest to the file system as it is).
template <class Char>
WindowsRoot windows_root(std::basic_string_view<Char> path);

// A prefix followed by a root separator: "C:\x", "C:/x", "\\server\share\x", "\\.\pipe\x",
// "\\?\C:\x", "\\?\UNC\server\share\x". A share, a device or a verbatim name is the root of
// its own, as Windows reads it, so "\\server\share" alone is absolute too; a drive needs the
// separator. Not absolute: "C:x" (relative to the drive's current folder), "\x" (rooted on the
// current drive), "x", and a prefix with a name missing ("\\server", "\\?\").
bool windows_path_is_absolute(std::string_view path);

// The path with "/" turned into "\", repeated separators folded and "." and ".." resolved
// lexically, as Windows itself reads a path that is not in the verbatim form: "C:\a\x\..\b" is
// "C:\a\b" whether or not x exists. The prefix stays whole ("\\server\share\.." is the share's
// root); a verbatim path is the file system's own and stays as it is.
std::wstring windows_normal_path(std::wstring_view path);

// Paths of this many code units or more get the extended form in the wide file functions: the
// limit of a folder's path (MAX_PATH less the 12 of an 8.3 name) is the lowest of them.
inline constexpr std::size_t WINDOWS_SHORT_PATH_LIMIT = 248;

// The normal path (above) in the extended form ("\\?\C:\x", "\\?\UNC\server\share\x") when it is
// absolute and at least WINDOWS_SHORT_PATH_LIMIT long; any other path as it is.
std::wstring windows_long_path(std::wstring_view path);

}  // namespace rz::platform
