// Facts about the machine the program runs on.
#pragma once

#include <string_view>

namespace rz::platform {

// "linux" or "windows": the system this program was built for.
std::string_view os_name();

// The processor family: "aarch64" for 64-bit ARM, "x86_64" for everything else.
std::string_view machine_arch();

}  // namespace rz::platform
