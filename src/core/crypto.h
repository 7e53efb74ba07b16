// Hashing, random bytes and signature checks over OpenSSL.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace rz {

// SHA-256 of `bytes` as 64 lower-case hex digits.
std::string sha256_hex(std::string_view bytes);

// Streaming SHA-256. After hex_digest() or digest() the object starts over.
class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(Sha256&&) noexcept;
  Sha256& operator=(Sha256&&) noexcept;
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  void update(std::string_view bytes);
  std::string hex_digest();
  std::array<unsigned char, 32> digest();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Lower-case hex of arbitrary bytes.
std::string to_hex(std::string_view bytes);

// `n` bytes from the system's secure random source. Throws std::runtime_error on failure.
std::string random_bytes(std::size_t n);

// `n` ASCII letters and digits drawn evenly from the same source, for names that must not be
// guessed or collide (temporary files, working folders). Throws as random_bytes does.
std::string random_alphanumeric(std::size_t n);

// Ed25519 (RFC 8032) verification of `signature` (64 bytes) over `message` with the raw
// 32-byte `public_key`. False for wrong sizes, malformed keys, and any signature that fails
// the strict checks.
bool ed25519_verify(std::string_view public_key, std::string_view message, std::string_view signature);

}  // namespace rz
