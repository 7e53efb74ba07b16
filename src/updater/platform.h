// The running program's key in a release manifest's "platforms".
#pragma once

#include <string_view>

namespace rz::updater {

// "linux-x86_64", "windows-x86_64", ...; empty on a system that has no releases.
std::string_view platform_key();

}  // namespace rz::updater
