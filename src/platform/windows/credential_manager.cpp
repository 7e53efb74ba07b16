#include "platform/windows/credential_manager.h"

#include <windows.h>

#include <wincred.h>

#include "platform/windows/wide.h"

namespace rz::platform {
namespace {

CredentialError failure(std::string_view what) {
  return CredentialError{std::string(what) + ": " + win::error_text(GetLastError())};
}

}  // namespace

std::string CredentialManagerStore::target_name(std::string_view entry) const {
  return service_ + "/" + std::string(entry);
}

CredentialResult<std::optional<std::string>> CredentialManagerStore::read(std::string_view entry) {
  std::wstring target = win::widen(target_name(entry));
  PCREDENTIALW credential = nullptr;
  if (!CredReadW(target.c_str(), CRED_TYPE_GENERIC, 0, &credential)) {
    if (GetLastError() == ERROR_NOT_FOUND) return std::optional<std::string>();
    return std::unexpected(failure("CredReadW"));
  }
  std::string secret(reinterpret_cast<const char*>(credential->CredentialBlob), credential->CredentialBlobSize);
  CredFree(credential);
  return std::optional<std::string>(std::move(secret));
}

CredentialResult<void> CredentialManagerStore::write_text(std::string_view entry, std::string_view text) {
  return write_bytes(entry, text);
}

CredentialResult<void> CredentialManagerStore::write_bytes(std::string_view entry, std::string_view bytes) {
  if (bytes.size() > CRED_MAX_CREDENTIAL_BLOB_SIZE) {
    return std::unexpected(CredentialError{"secret too long for the Credential Manager"});
  }
  std::wstring target = win::widen(target_name(entry));
  std::wstring user = win::widen(entry);
  CREDENTIALW credential{};
  credential.Type = CRED_TYPE_GENERIC;
  credential.TargetName = target.data();
  credential.UserName = user.data();
  credential.Persist = CRED_PERSIST_LOCAL_MACHINE;
  credential.CredentialBlobSize = static_cast<DWORD>(bytes.size());
  credential.CredentialBlob = reinterpret_cast<LPBYTE>(const_cast<char*>(bytes.data()));
  if (!CredWriteW(&credential, 0)) return std::unexpected(failure("CredWriteW"));
  return {};
}

CredentialResult<bool> CredentialManagerStore::remove(std::string_view entry) {
  std::wstring target = win::widen(target_name(entry));
  if (CredDeleteW(target.c_str(), CRED_TYPE_GENERIC, 0)) return true;
  if (GetLastError() == ERROR_NOT_FOUND) return false;
  return std::unexpected(failure("CredDeleteW"));
}

}  // namespace rz::platform
