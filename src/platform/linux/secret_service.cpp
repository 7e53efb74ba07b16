#include "platform/linux/secret_service.h"

namespace rz::platform {
namespace {
const CredentialError kUnavailable{"secret service not available in this build"};
}

CredentialResult<std::optional<std::string>> SecretServiceStore::read(std::string_view) {
  return std::unexpected(kUnavailable);
}
CredentialResult<void> SecretServiceStore::write_text(std::string_view, std::string_view) {
  return std::unexpected(kUnavailable);
}
CredentialResult<void> SecretServiceStore::write_bytes(std::string_view, std::string_view) {
  return std::unexpected(kUnavailable);
}
CredentialResult<bool> SecretServiceStore::remove(std::string_view) {
  return std::unexpected(kUnavailable);
}

}  // namespace rz::platform
