// The desktop-application ports of a system where no vendor desktop application exists (Linux,
// and the tests' machine on every system): signatures cannot be checked, no package or registry
// entry is ever found, and the process list cannot be matched to a session, so every question
// is answered "not found" or "cannot tell", at once.
#pragma once

#include "platform/desktop_apps.h"

namespace rz::platform {

class NoTrustService final : public TrustService {
 public:
  SignatureCheck check_signature(const std::filesystem::path& file, bool read_signer) override;
};

class NoAppQueries final : public AppQueries {
 public:
  FamilyCount count_family_packages(std::string_view) override { return {0, 0}; }
  FileTest test_file(const std::filesystem::path&) override { return FileTest::Missing; }
  UninstallKey uninstall_key(int) override { return {}; }
  std::optional<std::uint32_t> current_session() override { return std::nullopt; }
  ProcessList processes() override { return {}; }
  std::optional<std::uint32_t> session_of(std::uint32_t) override { return std::nullopt; }
};

}  // namespace rz::platform
