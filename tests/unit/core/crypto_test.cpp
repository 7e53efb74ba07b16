/*
 * Checks the hash, the random bytes and the signature verification against published vectors and
 * against inputs that must be refused. Keys, messages and signatures are kept as hex and turned
 * into raw bytes by from_hex, since the verifier takes bytes. The refusal tests start from a
 * vector that the acceptance test proves valid and change one thing at a time, so they mean
 * something only while that test passes. The last two tests cover encodings that a looser verifier
 * could accept.
 */
#include "core/crypto.h"

#include <gtest/gtest.h>

#include <set>

namespace rz {
namespace {

// Two digits make one byte: "af82" gives the bytes 0xaf and 0x82, and "" gives the empty message
// of the first vector.
std::string from_hex(std::string_view hex) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    out += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
  return out;
}

// The third message is 56 bytes long. With the one padding byte and the 8-byte length it needs 65
// bytes, one more than a block of 64, so the padding runs into a second block.
TEST(Sha256, KnownDigests) {
  EXPECT_EQ(sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(sha256_hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
}

TEST(Sha256, StreamingMatchesOneShotAndStartsOver) {
  std::string million(1000000, 'a');
  Sha256 hash;
  // 4099 is 64 * 64 + 3, so the pieces end at shifting places inside a block and exercise the
  // buffering between updates. The last piece is shorter; substr cuts it at the end.
  for (std::size_t i = 0; i < million.size(); i += 4099) hash.update(std::string_view(million).substr(i, 4099));
  EXPECT_EQ(hash.hex_digest(), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
  // Taking the digest resets the object. Had anything of the million bytes stayed behind, this
  // digest would differ from the one-shot hash of "abc".
  hash.update("abc");
  auto digest = hash.digest();
  EXPECT_EQ(to_hex(std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size())), sha256_hex("abc"));
  Sha256 moved = std::move(hash);
  // The length is given because a plain literal would end at the NUL byte.
  moved.update(std::string_view("\0\xff", 2));
  EXPECT_EQ(moved.hex_digest(), sha256_hex(std::string_view("\0\xff", 2)));
}

TEST(RandomBytes, GivesTheLengthAskedAndDiffers) {
  EXPECT_EQ(random_bytes(0), "");
  std::set<std::string> seen;
  for (int i = 0; i < 8; ++i) {
    auto bytes = random_bytes(32);
    EXPECT_EQ(bytes.size(), 32u);
    seen.insert(bytes);
  }
  // A set drops equal values, so a single repetition among the eight would make it smaller. For 32
  // random bytes, a chance match is out of the question.
  EXPECT_EQ(seen.size(), 8u);
}

struct Ed25519Vector {
  const char* key;
  const char* message;
  const char* signature;
};

// RFC 8032 section 7.1, tests 1 to 3.
const Ed25519Vector RFC8032[] = {
    {"d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", "",
     "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe246"
     "55141438e7a100b"},
    {"3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c", "72",
     "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613d0f11d8c387b2eaeb4302aeeb"
     "00d291612bb0c00"},
    {"fc51cd8e6218a1a38da47ed00230f0580816ed13ba3303ac5deb911548908025", "af82",
     "6291d657deec24024827e69c3abe01a30ce548a284743a445e3680d7db5ac3ac18ff9b538d16f290ae67f760984dc6594a7c15e9716ed28dc"
     "027beceea1ec40a"},
};

TEST(Ed25519, AcceptsRfc8032Vectors) {
  for (const auto& v : RFC8032)
    EXPECT_TRUE(ed25519_verify(from_hex(v.key), from_hex(v.message), from_hex(v.signature))) << v.key;
}

TEST(Ed25519, RefusesChangedInputsAndWrongSizes) {
  const auto& v = RFC8032[2];
  const std::string key = from_hex(v.key), message = from_hex(v.message), sig = from_hex(v.signature);
  EXPECT_FALSE(ed25519_verify(key, message + " ", sig));
  // Differs from the signed message af82 in one bit of the last byte.
  EXPECT_FALSE(ed25519_verify(key, "\xaf\x83", sig));
  // A signature is R in bytes 0 to 31 and s in bytes 32 to 63, so these are the first and last
  // byte of each half.
  for (std::size_t i : {0u, 31u, 32u, 63u}) {
    std::string bad = sig;
    bad[i] = static_cast<char>(bad[i] ^ 1);
    EXPECT_FALSE(ed25519_verify(key, message, bad)) << i;
  }
  EXPECT_FALSE(ed25519_verify(from_hex(RFC8032[1].key), message, sig));
  // One byte too short and one too long, for the signature and then for the key.
  EXPECT_FALSE(ed25519_verify(key, message, sig.substr(0, 63)));
  EXPECT_FALSE(ed25519_verify(key, message, sig + '\0'));
  EXPECT_FALSE(ed25519_verify(key.substr(0, 31), message, sig));
  EXPECT_FALSE(ed25519_verify(key + '\0', message, sig));
}

TEST(Ed25519, RefusesNonCanonicalS) {
  // s + L verifies under the plain equation but is not a canonical scalar.
  const unsigned char order[32] = {0xed, 0xd3, 0xf5, 0x5c, 0x1a, 0x63, 0x12, 0x58, 0xd6, 0x9c, 0xf7,
                                   0xa2, 0xde, 0xf9, 0xde, 0x14, 0,    0,    0,    0,    0,    0,
                                   0,    0,    0,    0,    0,    0,    0,    0,    0,    0x10};
  const auto& v = RFC8032[1];
  std::string sig = from_hex(v.signature);
  unsigned carry = 0;
  // Adds L to s byte by byte, lowest byte first, as both are little-endian. Here s begins 08 5a:
  // 0x08 + 0xed = 0xf5 with no carry, then 0x5a + 0xd3 = 0x12d, which stores 0x2d and carries 1.
  // The cast to unsigned char keeps bytes above 0x7f from turning negative.
  for (int i = 0; i < 32; ++i) {
    unsigned sum = static_cast<unsigned char>(sig[32 + i]) + order[i] + carry;
    sig[32 + i] = static_cast<char>(sum & 0xff);
    carry = sum >> 8;
  }
  // The sum must still fit in 32 bytes, otherwise the signature would hold some other number than
  // s + L.
  ASSERT_EQ(carry, 0u);
  EXPECT_FALSE(ed25519_verify(from_hex(v.key), from_hex(v.message), sig));
}

TEST(Ed25519, RefusesSmallOrderAndNonCanonicalPoints) {
  // The point with y = 1, written little-endian, hence the leading 01.
  const std::string identity = from_hex("0100000000000000000000000000000000000000000000000000000000000000");
  const std::string zero_s(32, '\0');
  // Under the neutral element as key, R = neutral and s = 0 satisfy the equation for every
  // message; the strict form refuses them.
  EXPECT_FALSE(ed25519_verify(identity, "anything", identity + zero_s));

  const auto& v = RFC8032[1];
  const std::string message = from_hex(v.message), sig = from_hex(v.signature);
  const char* refused_keys[] = {
      "0000000000000000000000000000000000000000000000000000000000000000",  // order 4
      "0000000000000000000000000000000000000000000000000000000000000080",  // x = 0 with the sign bit
      "ecffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f",  // y = -1, order 2
      "eeffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f",  // y = p + 1, not canonical
      "ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f",  // y >= p
  };
  for (const char* key : refused_keys) EXPECT_FALSE(ed25519_verify(from_hex(key), message, sig)) << key;
  // A small-order R in a valid key's signature.
  EXPECT_FALSE(ed25519_verify(from_hex(v.key), message, identity + sig.substr(32)));
}

}  // namespace
}  // namespace rz
