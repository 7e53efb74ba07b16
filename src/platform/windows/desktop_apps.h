// The Windows answers behind the desktop-application ports: WinVerifyTrust, the installed
// package families, the Uninstall keys of the registry and the Toolhelp process snapshot.
// The pieces that read one registry key or one snapshot are apart so tests can point them at
// keys and processes of their own.
#pragma once

#include <windows.h>

#include "platform/desktop_apps.h"

namespace rz::platform {

class WinVerifyTrustService final : public TrustService {
 public:
  SignatureCheck check_signature(const std::filesystem::path& file, bool read_signer) override;
};

class WindowsAppQueries final : public AppQueries {
 public:
  FamilyCount count_family_packages(std::string_view family) override;
  FileTest test_file(const std::filesystem::path& path) override;
  UninstallKey uninstall_key(int index) override;
  std::optional<std::uint32_t> current_session() override;
  ProcessList processes() override;
  std::optional<std::uint32_t> session_of(std::uint32_t pid) override;
};

// Every subkey's DisplayName under `root`\`subkey`, opened for reading in the view `view`
// (0, or KEY_WOW64_32KEY / KEY_WOW64_64KEY). The walk stops at the first value that cannot be
// read (its entry is Failed).
UninstallKey read_uninstall_key(HKEY root, const std::wstring& subkey, REGSAM view);

// The processes of one Toolhelp snapshot, in its order.
ProcessList process_snapshot();

}  // namespace rz::platform
