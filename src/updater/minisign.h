// Minisign signatures, as the minisign tool writes them, checked with Ed25519.
//
// A public key file is two lines: "untrusted comment: ..." and the Base64 of "Ed", the 8-byte
// key id and the 32-byte Ed25519 key. A signature file is four lines: "untrusted comment: ...",
// the Base64 of the algorithm ("ED": the signature covers the BLAKE2b-512 digest of the file;
// "Ed": the file itself), the key id and the 64-byte signature, then "trusted comment: ..." and
// the Base64 of the global signature over the signature bytes followed by the trusted comment.
// Every Base64 text must be canonical; anything else in the files is refused. A refusal is for
// logs; it stands at the line it is about, in the file the setting's Base64 text carries.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/parse_error.h"
#include "core/result.h"

namespace rz::updater {

struct PublicKey {
  std::array<unsigned char, 8> key_id{};
  std::string key;  // 32 bytes
};

struct Signature {
  bool prehashed = false;  // "ED"
  std::array<unsigned char, 8> key_id{};
  std::string signature;         // 64 bytes, over the file or its BLAKE2b-512 digest
  std::string trusted_comment;   // the text after "trusted comment: "
  std::string global_signature;  // 64 bytes, over signature + trusted_comment
};

// The key from the text of a public-key file.
ParseResult<PublicKey> parse_public_key_file(std::string_view text);
// The key from the build setting: the Base64 text of the whole public-key file.
ParseResult<PublicKey> parse_public_key_setting(std::string_view base64_text);

// The signature from the text of a .minisig file.
ParseResult<Signature> parse_signature_file(std::string_view text);
// The signature as a release manifest carries it: the Base64 text of the whole .minisig file.
ParseResult<Signature> parse_signature_setting(std::string_view base64_text);

// BLAKE2b-512 fed piece by piece, for checking a prehashed signature while a file downloads.
class Blake2b512 {
 public:
  Blake2b512();
  ~Blake2b512();
  Blake2b512(const Blake2b512&) = delete;
  Blake2b512& operator=(const Blake2b512&) = delete;
  void update(std::string_view bytes);
  // The 64-byte digest; the object is spent afterwards.
  std::string finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The trusted comment's version field: the one field "version:<v>" among the comment's fields
// (separated by tabs or spaces). Absent when there is none, or more than one.
std::optional<std::string> signed_version(std::string_view trusted_comment);

// Checks the key id, the signature over the file and the global signature. `file` is the whole
// file for a legacy signature; for a prehashed one `digest` (its BLAKE2b-512) is used instead.
// The error text is for logs.
Result<void> verify(const PublicKey& key, const Signature& signature, std::string_view file_or_digest, bool is_digest);

// Checks a whole file in memory (either form).
Result<void> verify_file(const PublicKey& key, const Signature& signature, std::string_view file);

}  // namespace rz::updater

namespace rz::updater {

// `verify`, and the signed-version rule: the trusted comment names exactly `version`.
Result<void> verify_release(const PublicKey& key, const Signature& signature, std::string_view file_or_digest,
                            bool is_digest, std::string_view version);

}  // namespace rz::updater
