#include "account/credentials.h"

#include "account/json_read.h"
#include "account/messages.h"
#include "core/crypto.h"
#include "core/json.h"
#include "core/text.h"

namespace rz::account {

std::string issued_entry_name(std::uint64_t user_id, std::string_view display_name) {
  return "issued-" + std::to_string(user_id) + "-" + std::string(display_name);
}

Result<std::optional<std::string>> read_credential(platform::CredentialStore& store, std::string_view name) {
  auto read = store.read(name);
  if (!read) return fail(CREDENTIAL_STORE_MESSAGE);
  if (*read && !is_valid_utf8(**read)) return fail(CREDENTIAL_STORE_MESSAGE);
  return std::move(*read);
}

Status CredentialEntry::write(std::string_view text) const {
  if (!store_.write_text(name_, text)) return fail(CREDENTIAL_STORE_MESSAGE);
  return ok();
}

Result<CredentialEntry> open_credential(platform::CredentialStore& store, std::string_view name) {
  // The store needs no handle of its own: an entry is addressed by its name on every call.
  return CredentialEntry(store, std::string(name));
}

Status clear_session_token(platform::CredentialStore& store) {
  if (!store.remove(SESSION_ENTRY)) return fail(CREDENTIAL_STORE_MESSAGE);
  return ok();
}

Result<std::string> load_session_token(platform::CredentialStore& store) {
  auto token = RZ_TRY(read_credential(store, SESSION_ENTRY));
  if (!token) return fail(SESSION_EXPIRED_MESSAGE);
  return std::move(*token);
}

bool is_sendable_token(std::string_view token) {
  if (token.empty()) return false;
  for (unsigned char c : token) {
    if (c < 0x21 || c > 0x7E) return false;
  }
  return true;
}

std::string new_device_id() { return to_hex(random_bytes(4)); }

Result<std::string> device_id(platform::CredentialStore& store) {
  auto stored = RZ_TRY(read_credential(store, DEVICE_ID_ENTRY));
  if (stored) return std::move(*stored);
  std::string id = new_device_id();
  auto entry = RZ_TRY(open_credential(store, DEVICE_ID_ENTRY));
  if (!entry.write(id)) return fail(CREDENTIAL_STORE_MESSAGE);
  return id;
}

std::optional<Issued> parse_issued(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  // A repeated "id" or "fingerprint" makes the record unreadable; other members are ignored.
  auto value = parse_json_unique(*text, [](std::span<const std::string> path, std::string_view name) {
    return path.empty() && (name == "id" || name == "fingerprint");
  });
  if (!value) return std::nullopt;
  const Json* id = nullptr;
  const Json* fingerprint = nullptr;
  if (value->is_object()) {
    auto i = value->find("id");
    auto f = value->find("fingerprint");
    if (i == value->end() || f == value->end()) return std::nullopt;
    id = &*i;
    fingerprint = &*f;
  } else if (value->is_array() && value->size() == 2) {
    id = &(*value)[0];
    fingerprint = &(*value)[1];
  } else {
    return std::nullopt;
  }
  auto number = json_u64(*id);
  if (!number || !fingerprint->is_string()) return std::nullopt;
  return Issued{*number, fingerprint->get<std::string>()};
}

std::string issued_text(const Issued& record) {
  Value object = Value::object();
  object["id"] = record.id;
  object["fingerprint"] = record.fingerprint;
  return object.dump();
}

Status store_issued(const Result<CredentialEntry>& entry, const Issued& record) {
  if (!entry) return fail(entry.error());
  return entry->write(issued_text(record));
}

}  // namespace rz::account
