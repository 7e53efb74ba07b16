#include "updater/minisign.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "core/base64.h"
#include "core/crypto.h"

namespace rz::updater {
namespace {

constexpr std::string_view UNTRUSTED_PREFIX = "untrusted comment: ";
constexpr std::string_view TRUSTED_PREFIX = "trusted comment: ";
constexpr std::size_t KEY_ID_SIZE = 8;
constexpr std::size_t PUBLIC_KEY_SIZE = 32;
constexpr std::size_t SIGNATURE_SIZE = 64;

// The lines of a key or signature file: split at "\n", one "\r" before it dropped (the tool
// reads its files that way), and one final line break allowed. Each line views `text`.
std::vector<std::string_view> file_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

template <std::size_t N>
std::array<unsigned char, N> to_array(std::string_view bytes) {
  std::array<unsigned char, N> out{};
  std::memcpy(out.data(), bytes.data(), N);
  return out;
}

// A refusal standing at the start of `line`, one of the lines of `text`.
std::unexpected<ParseError> refused_at(std::string_view text, std::string_view line, std::string what) {
  return parse_failure(std::move(what), position_in(text, static_cast<std::size_t>(line.data() - text.data())));
}

// A refusal of a file that should have `wanted` lines, the first an untrusted comment: at the
// first line too many, at the first line when the count is right, or at the end when lines are
// missing.
std::unexpected<ParseError> refused_shape(std::string_view text, const std::vector<std::string_view>& lines,
                                          std::size_t wanted, std::string what) {
  if (lines.size() > wanted) return refused_at(text, lines[wanted], std::move(what));
  if (lines.size() == wanted) return refused_at(text, lines[0], std::move(what));
  return parse_failure(std::move(what), position_in(text, text.size()));
}

}  // namespace

ParseResult<PublicKey> parse_public_key_file(std::string_view text) {
  auto lines = file_lines(text);
  if (lines.size() != 2 || !lines[0].starts_with(UNTRUSTED_PREFIX)) {
    return refused_shape(text, lines, 2, "public key: not a two-line minisign key file");
  }
  auto raw = base64_decode(lines[1]);
  if (!raw) return refused_at(text, lines[1], "public key: not canonical Base64");
  if (raw->size() != 2 + KEY_ID_SIZE + PUBLIC_KEY_SIZE || raw->compare(0, 2, "Ed") != 0) {
    return refused_at(text, lines[1], "public key: not an Ed25519 minisign key");
  }
  PublicKey key;
  key.key_id = to_array<KEY_ID_SIZE>(std::string_view(*raw).substr(2));
  key.key = raw->substr(2 + KEY_ID_SIZE);
  return key;
}

ParseResult<PublicKey> parse_public_key_setting(std::string_view base64_text) {
  auto file = base64_decode(base64_text);
  if (!file) return parse_failure("public key setting: not canonical Base64");
  return parse_public_key_file(*file);
}

ParseResult<Signature> parse_signature_file(std::string_view text) {
  auto lines = file_lines(text);
  if (lines.size() != 4 || !lines[0].starts_with(UNTRUSTED_PREFIX)) {
    return refused_shape(text, lines, 4, "signature: not a four-line minisign signature file");
  }
  if (!lines[2].starts_with(TRUSTED_PREFIX)) return refused_at(text, lines[2], "signature: no trusted comment");
  auto raw = base64_decode(lines[1]);
  if (!raw) return refused_at(text, lines[1], "signature: not canonical Base64");
  if (raw->size() != 2 + KEY_ID_SIZE + SIGNATURE_SIZE) return refused_at(text, lines[1], "signature: wrong size");
  Signature sig;
  std::string_view alg = std::string_view(*raw).substr(0, 2);
  if (alg == "ED") {
    sig.prehashed = true;
  } else if (alg != "Ed") {
    return refused_at(text, lines[1], "signature: unknown algorithm");
  }
  sig.key_id = to_array<KEY_ID_SIZE>(std::string_view(*raw).substr(2));
  sig.signature = raw->substr(2 + KEY_ID_SIZE);
  sig.trusted_comment = std::string(lines[2].substr(TRUSTED_PREFIX.size()));
  auto global = base64_decode(lines[3]);
  if (!global) return refused_at(text, lines[3], "global signature: not canonical Base64");
  if (global->size() != SIGNATURE_SIZE) return refused_at(text, lines[3], "global signature: wrong size");
  sig.global_signature = std::move(*global);
  return sig;
}

ParseResult<Signature> parse_signature_setting(std::string_view base64_text) {
  auto file = base64_decode(base64_text);
  if (!file) return parse_failure("signature text: not canonical Base64");
  return parse_signature_file(*file);
}

struct Blake2b512::State {
  EVP_MD_CTX* ctx = nullptr;
  ~State() { EVP_MD_CTX_free(ctx); }
};

Blake2b512::Blake2b512() : state_(std::make_unique<State>()) {
  state_->ctx = EVP_MD_CTX_new();
  if (!state_->ctx || EVP_DigestInit_ex(state_->ctx, EVP_blake2b512(), nullptr) != 1) {
    throw std::runtime_error("BLAKE2b-512 is not available");
  }
}

Blake2b512::~Blake2b512() = default;

void Blake2b512::update(std::string_view bytes) {
  if (EVP_DigestUpdate(state_->ctx, bytes.data(), bytes.size()) != 1) {
    throw std::runtime_error("BLAKE2b-512 update failed");
  }
}

std::string Blake2b512::finish() {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (EVP_DigestFinal_ex(state_->ctx, digest, &size) != 1 || size != 64) {
    throw std::runtime_error("BLAKE2b-512 final failed");
  }
  return std::string(reinterpret_cast<const char*>(digest), size);
}

std::optional<std::string> signed_version(std::string_view trusted_comment) {
  std::optional<std::string> found;
  std::size_t start = 0;
  while (start <= trusted_comment.size()) {
    std::size_t end = trusted_comment.find_first_of("\t ", start);
    if (end == std::string_view::npos) end = trusted_comment.size();
    std::string_view field = trusted_comment.substr(start, end - start);
    if (field.starts_with("version:")) {
      if (found) return std::nullopt;
      found = std::string(field.substr(8));
    }
    start = end + 1;
  }
  return found;
}

Result<void> verify(const PublicKey& key, const Signature& signature, std::string_view file_or_digest, bool is_digest) {
  if (signature.key_id != key.key_id) return fail("signature: made with another key");
  if (signature.prehashed != is_digest) return fail("signature: the file was checked in the wrong form");
  if (!ed25519_verify(key.key, file_or_digest, signature.signature)) {
    return fail("signature: does not match the file");
  }
  std::string global = signature.signature + signature.trusted_comment;
  if (!ed25519_verify(key.key, global, signature.global_signature)) {
    return fail("signature: the trusted comment does not match");
  }
  return {};
}

Result<void> verify_file(const PublicKey& key, const Signature& signature, std::string_view file) {
  if (!signature.prehashed) return verify(key, signature, file, false);
  Blake2b512 hash;
  hash.update(file);
  return verify(key, signature, hash.finish(), true);
}

}  // namespace rz::updater

namespace rz::updater {

Result<void> verify_release(const PublicKey& key, const Signature& signature, std::string_view file_or_digest,
                            bool is_digest, std::string_view version) {
  RZ_CHECK(verify(key, signature, file_or_digest, is_digest));
  auto signed_for = signed_version(signature.trusted_comment);
  if (!signed_for) return fail("signature: the trusted comment names no version");
  if (*signed_for != version) return fail("signature: signed for version " + *signed_for);
  return {};
}

}  // namespace rz::updater
