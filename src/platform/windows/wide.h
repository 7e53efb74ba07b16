// UTF-8 <-> UTF-16 for the wide Windows calls, and the system's text for an error code.
#pragma once

#include <string>
#include <string_view>

namespace rz::platform::win {

std::wstring widen(std::string_view text);
std::string narrow(std::wstring_view text);
// "<message> (os error N)" for a GetLastError() value.
std::string error_text(unsigned long code);

}  // namespace rz::platform::win
