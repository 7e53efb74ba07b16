// The account's entries in the credential store: the session token ("account"), the device id
// ("device-id") and one record per user and application of the key issued last
// ("issued-{user id}-{display name}"). Every failure of the store is CREDENTIAL_STORE_MESSAGE;
// a missing entry is never a failure.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"
#include "platform/credential_store.h"

namespace rz::account {

inline constexpr std::string_view SESSION_ENTRY = "account";
inline constexpr std::string_view DEVICE_ID_ENTRY = "device-id";

// The last key issued for one user and application: its id at the service and the SHA-256 of
// its text. The key itself lives only in the tool's own files.
struct Issued {
  std::uint64_t id = 0;
  std::string fingerprint;
  bool operator==(const Issued&) const = default;
};

// "issued-{user id}-{display name}".
std::string issued_entry_name(std::uint64_t user_id, std::string_view display_name);

// The entry's text, or none when there is no entry. An entry that is not UTF-8 text counts as
// a failure of the store.
Result<std::optional<std::string>> read_credential(platform::CredentialStore& store, std::string_view name);

// A handle to write one entry through.
class CredentialEntry {
 public:
  CredentialEntry(platform::CredentialStore& store, std::string name) : store_(store), name_(std::move(name)) {}
  Status write(std::string_view text) const;
  const std::string& name() const { return name_; }

 private:
  platform::CredentialStore& store_;
  std::string name_;
};

Result<CredentialEntry> open_credential(platform::CredentialStore& store, std::string_view name);

// Deletes "account"; a missing entry counts as deleted.
Status clear_session_token(platform::CredentialStore& store);

// The stored session token; SESSION_EXPIRED_MESSAGE when nobody is signed in.
Result<std::string> load_session_token(platform::CredentialStore& store);

// A token goes into a header only when every byte is printable ASCII without the space.
bool is_sendable_token(std::string_view token);

// 8 lower-case hex digits from the secure random source.
std::string new_device_id();

// The stored device id, made and stored on first need.
Result<std::string> device_id(platform::CredentialStore& store);

// The record in `text`; none for none and for anything that is not a valid record.
std::optional<Issued> parse_issued(const std::optional<std::string>& text);

// The record's compact form: {"id":N,"fingerprint":"..."}.
std::string issued_text(const Issued& record);

Status store_issued(const Result<CredentialEntry>& entry, const Issued& record);

}  // namespace rz::account
