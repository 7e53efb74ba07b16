// No vendor desktop application exists on Linux: signatures cannot be checked here, no package
// or registry entry is ever found, and the process list cannot be matched to a session, so
// every question is answered "not found" or "cannot tell", at once.
#include "platform/desktop_apps.h"

#include "platform/linux/environment.h"
#include "platform/linux/script_runner.h"

namespace rz::platform {
namespace {

constexpr std::int32_t TRUST_E_PROVIDER_UNKNOWN = static_cast<std::int32_t>(0x800B0001u);

class NoTrustService final : public TrustService {
 public:
  SignatureCheck check_signature(const std::filesystem::path&, bool) override {
    return SignatureCheck{.status = TRUST_E_PROVIDER_UNKNOWN};
  }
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

}  // namespace

DesktopPorts system_desktop_ports() {
  static PosixScriptRunner scripts;
  static NoTrustService trust;
  static NoAppQueries queries;
  static ProcessEnvironment env;
  return DesktopPorts{scripts, trust, queries, env, false};
}

}  // namespace rz::platform
