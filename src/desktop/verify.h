// Installer verification: the signature (a native check, then the PowerShell check when the
// native one cannot decide), the Codex App package identity, and the download security mark.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "catalog/ids.h"
#include "core/result.h"
#include "desktop/msix.h"
#include "platform/desktop_apps.h"

namespace rz::desktop {

inline constexpr std::array<std::string_view, 3> WORKBUDDY_PUBLISHERS = {
    "Tencent Technology (Shanghai) Company Limited",
    "Tencent Technology (Shenzhen) Company Limited",
    "Shenzhen Tencent Computer Systems Company Limited",
};
inline constexpr std::array<std::string_view, 2> CODEX_FAMILIES = {
    "OpenAI.Codex_2p2nqsd0c76g0",
    "OpenAI.Codex_3k8sg7r9htsxt",
};

struct TrustVerdict {
  enum class Kind { Verified, Undecided, Rejected };
  Kind kind;
  std::string message;  // when Rejected
  static TrustVerdict verified() { return {Kind::Verified, {}}; }
  static TrustVerdict undecided() { return {Kind::Undecided, {}}; }
  static TrustVerdict rejected(std::string m) { return {Kind::Rejected, std::move(m)}; }
  bool operator==(const TrustVerdict&) const = default;
};

TrustVerdict verdict_for_trust_error(std::int32_t code);
TrustVerdict match_workbuddy_publisher(std::string_view name);
bool is_codex_family(std::string_view family);

// The message for an exit code of the Authenticode script (0 is no message: accepted).
const char* authenticode_exit_message(int code);

TrustVerdict native_trust_check(platform::TrustService& trust, const catalog::AppId& id,
                                const std::filesystem::path& file);
// Whether a package of this identity is the Codex App for a machine of native architecture
// `arch` ("x86_64" or "aarch64").
bool codex_identity_fits(const PackageIdentity& identity, std::string_view arch);
// The identity the package file carries, and whether it fits.
bool check_codex_package(const std::filesystem::path& file, std::string_view arch);

// The whole check, in order: native signature check, the PowerShell check when undecided, the
// Codex App package identity, then the download security mark.
Status verify_installer(const platform::DesktopPorts& ports, const catalog::AppId& id,
                        const std::filesystem::path& file, std::string_view arch);

}  // namespace rz::desktop
