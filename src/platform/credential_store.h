// The system's credential store (Secret Service here, Credential Manager on Windows).
// Entries are named by a short text and belong to the application's service name.
// A missing entry is told apart from a store that cannot be used: a locked, refused or
// unreachable store is a failure, never "missing". Nothing here ever prompts the user.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace rz::platform {

// A failure of the store itself; `detail` is for logs only, callers choose the user's message.
struct CredentialError {
  std::string detail;
};

template <class T>
using CredentialResult = std::expected<T, CredentialError>;

class CredentialStore {
 public:
  virtual ~CredentialStore() = default;
  // The entry's secret as stored (text or raw bytes), or absent when there is no such entry.
  virtual CredentialResult<std::optional<std::string>> read(std::string_view entry) = 0;
  // Creates or replaces the entry. `write_text` stores UTF-8 text, `write_bytes` raw bytes.
  virtual CredentialResult<void> write_text(std::string_view entry, std::string_view text) = 0;
  virtual CredentialResult<void> write_bytes(std::string_view entry, std::string_view bytes) = 0;
  // Deletes the entry; true when one was deleted, false when there was none.
  virtual CredentialResult<bool> remove(std::string_view entry) = 0;
};

}  // namespace rz::platform
