// The operating system's short name as it appears in the names of issued keys.
#pragma once

#include <string_view>

namespace rz::account {

// "linux" here, "windows" in the Windows program.
std::string_view os_short_name();

}  // namespace rz::account
