// The Windows answers behind the desktop-application ports: WinVerifyTrust, the installed
// package families, the Uninstall keys of the registry and the Toolhelp process snapshot. The
// pieces that read one registry key or one snapshot are in desktop_queries.h.
#pragma once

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

}  // namespace rz::platform
