#include "config/storage/backup.h"

#include <openssl/evp.h>

#include <exception>
#include <memory>

#include "core/base64.h"
#include "core/crypto.h"
#include "core/json.h"
#include "core/text.h"

namespace rz::config {
namespace {

constexpr std::size_t NONCE_SIZE = 12;
constexpr std::size_t TAG_SIZE = 16;

struct CipherContextFree {
  void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;

const unsigned char* bytes_of(std::string_view s) { return reinterpret_cast<const unsigned char*>(s.data()); }
unsigned char* bytes_of(std::string& s) { return reinterpret_cast<unsigned char*>(s.data()); }

// Any failure of the cipher itself is reported as an unverifiable backup; the detail of the
// library's error is of no use to the user.
std::unexpected<std::string> cipher_failure() { return fail(std::string(BACKUP_INVALID_MESSAGE)); }

Result<std::string> random(std::size_t n) {
  try {
    return random_bytes(n);
  } catch (const std::exception&) {
    return fail(std::string(RANDOM_MESSAGE));
  }
}

std::optional<Contents> contents_of(const Json& array) {
  if (!array.is_array()) return std::nullopt;
  Contents contents;
  for (const auto& item : array) {
    if (item.is_null()) contents.emplace_back();
    else if (item.is_string()) contents.emplace_back(item.get<std::string>());
    else return std::nullopt;
  }
  return contents;
}

}  // namespace

Result<std::string> backup_key(platform::CredentialStore& store, bool allow_create) {
  auto stored = store.read(BACKUP_KEY_ENTRY);
  if (!stored) return fail(std::string(BACKUP_KEY_MESSAGE));
  if (*stored) {
    // An entry of another size is left alone: replacing it could destroy the key of backups
    // that another copy of the program can still read.
    if ((*stored)->size() != BACKUP_KEY_SIZE) return fail(std::string(BACKUP_KEY_MESSAGE));
    return std::move(**stored);
  }
  if (!allow_create) return fail(std::string(BACKUP_KEY_MESSAGE));
  std::string key = RZ_TRY(random(BACKUP_KEY_SIZE));
  if (!store.write_bytes(BACKUP_KEY_ENTRY, key)) return fail(std::string(BACKUP_KEY_MESSAGE));
  return key;
}

namespace {

// Compact JSON of the two lists, written straight into one text: a configuration file of some
// megabytes is not copied into a JSON value first. Escapes as nlohmann's dump does.
Result<std::string> record_text(const Contents& previous, const Contents& digests) {
  std::size_t size = 8;
  for (const Contents* list : {&previous, &digests})
    for (const auto& item : *list) size += item ? item->size() + 3 : 5;
  std::string out;
  out.reserve(size + size / 16);
  out += '[';
  for (const Contents* list : {&previous, &digests}) {
    if (list == &digests) out += ',';
    out += '[';
    for (std::size_t i = 0; i < list->size(); ++i) {
      if (i > 0) out += ',';
      const auto& item = (*list)[i];
      if (!item) {
        out += "null";
        continue;
      }
      if (!is_valid_utf8(*item)) return fail(std::string(BACKUP_INVALID_MESSAGE));
      append_quoted(out, *item, QuoteEscapes::JsonShort);
    }
    out += ']';
  }
  out += ']';
  return out;
}

}  // namespace

Result<std::string> backup_record_text(const BackupRecord& record) {
  return record_text(record.previous, record.digests);
}

Result<BackupRecord> parse_backup_record(std::string_view text) {
  auto parsed = parse_json(text, Duplicates::Refuse);
  if (!parsed || !parsed->is_array() || parsed->size() != 2) return fail(std::string(BACKUP_INVALID_MESSAGE));
  auto previous = contents_of((*parsed)[0]);
  auto digests = contents_of((*parsed)[1]);
  if (!previous || !digests) return fail(std::string(BACKUP_INVALID_MESSAGE));
  return BackupRecord{std::move(*previous), std::move(*digests)};
}

Result<std::string> seal_backup(std::string_view key, std::string_view stem, std::string_view plaintext) {
  if (key.size() != BACKUP_KEY_SIZE) return cipher_failure();
  CipherContext ctx(EVP_CIPHER_CTX_new());
  if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(NONCE_SIZE), nullptr) != 1)
    return cipher_failure();
  const std::string nonce = RZ_TRY(random(NONCE_SIZE));
  if (EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, bytes_of(key), bytes_of(nonce)) != 1) return cipher_failure();

  int n = 0;
  if (EVP_EncryptUpdate(ctx.get(), nullptr, &n, bytes_of(stem), static_cast<int>(stem.size())) != 1)
    return cipher_failure();
  std::string sealed = nonce;
  sealed.resize(NONCE_SIZE + plaintext.size() + TAG_SIZE);
  unsigned char* out = bytes_of(sealed) + NONCE_SIZE;
  if (EVP_EncryptUpdate(ctx.get(), out, &n, bytes_of(plaintext), static_cast<int>(plaintext.size())) != 1)
    return cipher_failure();
  std::size_t written = static_cast<std::size_t>(n);
  if (EVP_EncryptFinal_ex(ctx.get(), out + written, &n) != 1) return cipher_failure();
  written += static_cast<std::size_t>(n);
  if (written != plaintext.size()) return cipher_failure();
  if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(TAG_SIZE), out + written) != 1)
    return cipher_failure();
  return base64_encode(sealed);
}

Result<std::string> open_backup(std::string_view key, std::string_view stem, std::string_view file_text) {
  auto sealed = base64_decode(file_text);
  if (!sealed || sealed->size() < NONCE_SIZE + TAG_SIZE || key.size() != BACKUP_KEY_SIZE) return cipher_failure();
  std::string_view all(*sealed);
  std::string_view nonce = all.substr(0, NONCE_SIZE);
  std::string_view ciphertext = all.substr(NONCE_SIZE, all.size() - NONCE_SIZE - TAG_SIZE);
  std::string tag(all.substr(all.size() - TAG_SIZE));

  CipherContext ctx(EVP_CIPHER_CTX_new());
  if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(NONCE_SIZE), nullptr) != 1 ||
      EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, bytes_of(key), bytes_of(nonce)) != 1)
    return cipher_failure();
  int n = 0;
  if (EVP_DecryptUpdate(ctx.get(), nullptr, &n, bytes_of(stem), static_cast<int>(stem.size())) != 1)
    return cipher_failure();
  std::string plaintext(ciphertext.size(), '\0');
  if (EVP_DecryptUpdate(ctx.get(), bytes_of(plaintext), &n, bytes_of(ciphertext),
                        static_cast<int>(ciphertext.size())) != 1)
    return cipher_failure();
  std::size_t written = static_cast<std::size_t>(n);
  if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(TAG_SIZE), bytes_of(tag)) != 1)
    return cipher_failure();
  // The tag is checked here: nothing of the plaintext is used unless it passes.
  if (EVP_DecryptFinal_ex(ctx.get(), bytes_of(plaintext) + written, &n) != 1) return cipher_failure();
  written += static_cast<std::size_t>(n);
  plaintext.resize(written);
  return plaintext;
}

Status write_with_backup(platform::SecureFs& fs, const ConfigPaths& paths, Contents previous, Contents new_contents,
                         std::string_view key) {
  // One entry per file on both sides, or the record would not describe the files.
  if (previous.size() != paths.files.size() || new_contents.size() != paths.files.size())
    return fail(std::string(BACKUP_INVALID_MESSAGE));
  Contents digests;
  for (const auto& content : new_contents) digests.push_back(sha256_hex(content));
  std::string sealed;
  {
    const std::string plaintext = RZ_TRY(record_text(previous, digests));
    sealed = RZ_TRY(seal_backup(key, paths.stem, plaintext));
  }
  auto current_backup = RZ_TRY(read_config_file(fs, paths.backup));

  // The plan takes the texts over: nothing else needs them now.
  std::vector<WritePlanEntry> plan;
  plan.push_back({paths.backup, std::move(current_backup), std::move(sealed)});
  for (std::size_t i = 0; i < paths.files.size(); ++i)
    plan.push_back({paths.files[i], std::move(previous[i]), std::move(new_contents[i])});
  return apply_write_plan(fs, plan);
}

}  // namespace rz::config
