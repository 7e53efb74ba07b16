// The credential store on the Secret Service (gnome-keyring, KWallet) through libsecret.
// Items carry the attributes "service" (the application's service name) and "username" (the
// entry's name); new items go to the default collection. Nothing here prompts: a locked item
// or collection, or a store that asks for a prompt, is a failure. Every call gives up after a
// bounded wait.
#pragma once

#include <chrono>
#include <string>

#include "platform/credential_store.h"

namespace rz::platform {

class SecretServiceStore final : public CredentialStore {
 public:
  explicit SecretServiceStore(std::string service, std::chrono::milliseconds timeout = std::chrono::seconds(15))
      : service_(std::move(service)), timeout_(timeout) {}
  CredentialResult<std::optional<std::string>> read(std::string_view entry) override;
  CredentialResult<void> write_text(std::string_view entry, std::string_view text) override;
  CredentialResult<void> write_bytes(std::string_view entry, std::string_view bytes) override;
  CredentialResult<bool> remove(std::string_view entry) override;

 private:
  CredentialResult<void> write(std::string_view entry, std::string_view secret, const char* content_type);

  std::string service_;
  std::chrono::milliseconds timeout_;
};

}  // namespace rz::platform
