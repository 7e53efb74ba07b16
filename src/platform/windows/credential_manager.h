// The credential store on the Windows Credential Manager: one generic credential per entry,
// its target name "<service>/<entry>", its user name the entry, kept on this machine only.
// The secret is stored as the bytes given (UTF-8 for text).
#pragma once

#include <string>

#include "platform/credential_store.h"

namespace rz::platform {

class CredentialManagerStore final : public CredentialStore {
 public:
  explicit CredentialManagerStore(std::string service) : service_(std::move(service)) {}

  CredentialResult<std::optional<std::string>> read(std::string_view entry) override;
  CredentialResult<void> write_text(std::string_view entry, std::string_view text) override;
  CredentialResult<void> write_bytes(std::string_view entry, std::string_view bytes) override;
  CredentialResult<bool> remove(std::string_view entry) override;

  // The target name of an entry.
  std::string target_name(std::string_view entry) const;

 private:
  std::string service_;
};

}  // namespace rz::platform
