// The credential store on the Secret Service (gnome-keyring, KWallet) through libsecret.
#pragma once

#include <string>

#include "platform/credential_store.h"

namespace rz::platform {

class SecretServiceStore final : public CredentialStore {
 public:
  explicit SecretServiceStore(std::string service) : service_(std::move(service)) {}
  CredentialResult<std::optional<std::string>> read(std::string_view entry) override;
  CredentialResult<void> write_text(std::string_view entry, std::string_view text) override;
  CredentialResult<void> write_bytes(std::string_view entry, std::string_view bytes) override;
  CredentialResult<bool> remove(std::string_view entry) override;

 private:
  std::string service_;
};

}  // namespace rz::platform
