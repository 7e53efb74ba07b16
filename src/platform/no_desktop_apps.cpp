#include "platform/no_desktop_apps.h"

namespace rz::platform {
namespace {

constexpr std::int32_t TRUST_E_PROVIDER_UNKNOWN = static_cast<std::int32_t>(0x800B0001u);

}  // namespace

SignatureCheck NoTrustService::check_signature(const std::filesystem::path&, bool) {
  return SignatureCheck{.status = TRUST_E_PROVIDER_UNKNOWN};
}

}  // namespace rz::platform
