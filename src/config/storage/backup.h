// Encrypted backups of a tool's configuration: what its files held before the program's latest
// write, and a digest of what that write gave them. AES-256-GCM with one 32-byte key kept in the
// credential store, a fresh 12-byte nonce per backup and the backup's stem as associated data,
// so a backup opens only with this computer's key and only for the tool and folder it was made
// for. The file is one line of Base64: nonce, ciphertext, tag.
#pragma once

#include <string>
#include <string_view>

#include "config/messages.h"
#include "config/storage/files.h"
#include "config/storage/paths.h"
#include "core/result.h"
#include "platform/credential_store.h"
#include "platform/secure_fs.h"

namespace rz::config {

inline constexpr std::string_view BACKUP_KEY_ENTRY = "config-backup-key-v1";
inline constexpr std::size_t BACKUP_KEY_SIZE = 32;

// The plaintext of a backup: one entry per file of the tool, in file order.
struct BackupRecord {
  Contents previous;  // each file's text before the write; none for a file that did not exist
  Contents digests;   // sha256_hex of what the write gave each file; none for a file left absent

  bool operator==(const BackupRecord&) const = default;
};

// The backup key. A missing entry is created only with `allow_create`; a store that cannot be
// read, or an entry of another size, is a failure and never leads to a new key (which would
// make every existing backup unreadable).
Result<std::string> backup_key(platform::CredentialStore& store, bool allow_create);

// Compact JSON: [[previous...],[digests...]].
Result<std::string> backup_record_text(const BackupRecord& record);
Result<BackupRecord> parse_backup_record(std::string_view text);

// The Base64 text of the backup file, and back.
Result<std::string> seal_backup(std::string_view key, std::string_view stem, std::string_view plaintext);
Result<std::string> open_backup(std::string_view key, std::string_view stem, std::string_view file_text);

// Writes the new backup and then the tool's files as one checked write plan. `previous` are
// the contents read under the configuration lock, which the caller still holds. Both lists are
// taken over (pass them with std::move when they are no longer needed).
Status write_with_backup(platform::SecureFs& fs, const ConfigPaths& paths, Contents previous, Contents new_contents,
                         std::string_view key);

}  // namespace rz::config
