// The Windows PowerShell scripts, as fixed texts. Their inputs arrive only in RAZOZUZ_*
// environment variables; they answer through exit codes and standard output.
#pragma once

#include <string_view>

namespace rz::desktop {

// Checks the Authenticode signature of RAZOZUZ_INSTALLER for RAZOZUZ_PRODUCT. Exit codes:
// 0 accepted, 10 not signed, 11 content does not match, 12 any other invalid status, 13 an
// unexpected publisher (or a product it has no publisher for), 1 any PowerShell error.
extern const std::string_view AUTHENTICODE_SCRIPT;

// Finds, starts, watches, closes or ends RAZOZUZ_PRODUCT by RAZOZUZ_ACTION ("detect",
// "launch", "running", "quit", "force"). Exit 0 with the action's output, 1 a PowerShell
// error, 2 a package without the expected parts, 3 a window that would not close.
extern const std::string_view DESKTOP_LIFECYCLE_SCRIPT;

// Starts RAZOZUZ_INSTALLER with the handler of its type, without waiting.
extern const std::string_view OPEN_INSTALLER_SCRIPT;

}  // namespace rz::desktop
