// The pieces of the Windows desktop-application ports that read one registry key or one
// process snapshot, apart so tests can point them at keys and processes of their own.
#pragma once

#include <windows.h>

#include <string>

#include "platform/windows/desktop_apps.h"

namespace rz::platform {

// Every subkey's DisplayName under `root`\`subkey`, opened for reading in the view `view`
// (0, or KEY_WOW64_32KEY / KEY_WOW64_64KEY). The walk stops at the first value that cannot be
// read (its entry is Failed).
UninstallKey read_uninstall_key(HKEY root, const std::wstring& subkey, REGSAM view);

// The processes of one Toolhelp snapshot, in its order.
ProcessList process_snapshot();

}  // namespace rz::platform
