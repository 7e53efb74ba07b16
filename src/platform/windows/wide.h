// UTF-8 <-> UTF-16 for the wide Windows calls, and the system's text for an error code.
//
// A lone surrogate, which Windows allows in names and environment values, is carried in its
// three-byte generalized UTF-8 form ("WTF-8"), so a wide text comes back from `narrow` and
// `widen` unchanged. Bytes that are no UTF-8 at all become U+FFFD.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace rz::platform::win {

std::wstring widen(std::string_view text);
std::string narrow(std::wstring_view text);
// The path as the wide file functions are to be given it: from WINDOWS_SHORT_PATH_LIMIT code
// units on, in the extended form, so that no call depends on the machine's long-path setting.
std::wstring file_name(const std::filesystem::path& path);
// "<message> (os error N)" for a GetLastError() value.
std::string error_text(unsigned long code);

}  // namespace rz::platform::win
