// The WorkBuddy release source: the vendor's update answer checked and turned into an installer
// source (an allowed HTTPS address and its SHA-256).
#pragma once

#include <string_view>

#include "core/result.h"
#include "download/installer.h"

namespace rz::download {

// The `Update` reply body ({"version", "url", "sha256hash"}) for the OS and architecture.
Result<InstallerSource> workbuddy_release(std::string_view body, std::string_view os, std::string_view arch);

// One or more "."-separated unsigned 32-bit decimal numbers (an optional leading "+" each).
bool is_release_version(std::string_view version);

}  // namespace rz::download
