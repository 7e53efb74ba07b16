#include "core/crypto.h"

#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <climits>
#include <memory>
#include <optional>
#include <stdexcept>

namespace rz {
namespace {

struct MdCtxFree {
  void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
struct PkeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct BnCtxFree {
  void operator()(BN_CTX* ctx) const { BN_CTX_free(ctx); }
};
struct BnFree {
  void operator()(BIGNUM* bn) const { BN_free(bn); }
};
using Bn = std::unique_ptr<BIGNUM, BnFree>;

Bn new_bn() {
  Bn bn(BN_new());
  if (!bn) throw std::bad_alloc();
  return bn;
}

// Arithmetic modulo p = 2^255 - 19 on the twisted Edwards curve -x^2 + y^2 = 1 + d x^2 y^2,
// in affine coordinates. Used only for the strict checks around OpenSSL's verification (point
// decoding and small-order tests), so clarity beats speed here.
class Curve25519Field {
 public:
  Curve25519Field() : ctx_(BN_CTX_new()) {
    if (!ctx_) throw std::bad_alloc();
    p_ = new_bn();
    BN_set_bit(p_.get(), 255);
    BN_sub_word(p_.get(), 19);
    // d = -121665 / 121666
    Bn num = from_word(121665);
    BN_mod_sub(num.get(), p_.get(), num.get(), p_.get(), ctx_.get());
    Bn den = from_word(121666);
    d_ = mul(num, inverse(den));
    // sqrt(-1) = 2^((p - 1) / 4)
    Bn e = copy(p_);
    BN_sub_word(e.get(), 1);
    BN_rshift(e.get(), e.get(), 2);
    sqrt_m1_ = pow(from_word(2), e);
  }

  struct Point {
    Bn x, y;
  };

  // RFC 8032 section 5.1.3, refusing a y that is not below p.
  std::optional<Point> decode(const unsigned char* bytes) {
    unsigned char buf[32];
    for (int i = 0; i < 32; ++i) buf[i] = bytes[i];
    const bool x_odd = (buf[31] & 0x80) != 0;
    buf[31] &= 0x7f;
    Bn y(BN_lebin2bn(buf, 32, nullptr));
    if (!y) throw std::bad_alloc();
    if (BN_cmp(y.get(), p_.get()) >= 0) return std::nullopt;
    Bn yy = mul(y, y);
    Bn u = sub(yy, from_word(1));
    Bn v = add(mul(d_, yy), from_word(1));
    // x = u v^3 (u v^7)^((p - 5) / 8)
    Bn v3 = mul(mul(v, v), v);
    Bn v7 = mul(mul(v3, v3), v);
    Bn e = copy(p_);
    BN_sub_word(e.get(), 5);
    BN_rshift(e.get(), e.get(), 3);
    Bn x = mul(mul(u, v3), pow(mul(u, v7), e));
    Bn vxx = mul(v, mul(x, x));
    if (BN_cmp(vxx.get(), u.get()) != 0) {
      Bn neg_u = sub(from_word(0), u);
      if (BN_cmp(vxx.get(), neg_u.get()) != 0) return std::nullopt;
      x = mul(x, sqrt_m1_);
    }
    if (BN_is_zero(x.get()) && x_odd) return std::nullopt;
    if ((BN_is_odd(x.get()) != 0) != x_odd) x = sub(from_word(0), x);
    return Point{std::move(x), std::move(y)};
  }

  // True when [8]P is the neutral element, that is P is of order 1, 2, 4 or 8.
  bool has_small_order(const Point& point) {
    Point q{copy(point.x), copy(point.y)};
    for (int i = 0; i < 3; ++i) q = add_points(q, q);
    return BN_is_zero(q.x.get()) && BN_is_one(q.y.get());
  }

 private:
  Point add_points(const Point& a, const Point& b) {
    Bn t = mul(d_, mul(mul(a.x, b.x), mul(a.y, b.y)));
    Bn x = mul(add(mul(a.x, b.y), mul(a.y, b.x)), inverse(add(from_word(1), t)));
    Bn y = mul(add(mul(a.y, b.y), mul(a.x, b.x)), inverse(sub(from_word(1), t)));
    return Point{std::move(x), std::move(y)};
  }

  static Bn copy(const Bn& a) {
    Bn r(BN_dup(a.get()));
    if (!r) throw std::bad_alloc();
    return r;
  }
  static Bn from_word(unsigned long w) {
    Bn r = new_bn();
    BN_set_word(r.get(), w);
    return r;
  }
  Bn mul(const Bn& a, const Bn& b) {
    Bn r = new_bn();
    if (!BN_mod_mul(r.get(), a.get(), b.get(), p_.get(), ctx_.get())) throw std::bad_alloc();
    return r;
  }
  Bn add(const Bn& a, const Bn& b) {
    Bn r = new_bn();
    if (!BN_mod_add(r.get(), a.get(), b.get(), p_.get(), ctx_.get())) throw std::bad_alloc();
    return r;
  }
  Bn sub(const Bn& a, const Bn& b) {
    Bn r = new_bn();
    if (!BN_mod_sub(r.get(), a.get(), b.get(), p_.get(), ctx_.get())) throw std::bad_alloc();
    return r;
  }
  Bn pow(const Bn& a, const Bn& e) {
    Bn r = new_bn();
    if (!BN_mod_exp(r.get(), a.get(), e.get(), p_.get(), ctx_.get())) throw std::bad_alloc();
    return r;
  }
  Bn inverse(const Bn& a) {
    Bn r = new_bn();
    if (!BN_mod_inverse(r.get(), a.get(), p_.get(), ctx_.get())) throw std::bad_alloc();
    return r;
  }

  std::unique_ptr<BN_CTX, BnCtxFree> ctx_;
  Bn p_, d_, sqrt_m1_;
};

// The group order L = 2^252 + 27742317777372353535851937790883648493, little-endian.
constexpr unsigned char GROUP_ORDER[32] = {0xed, 0xd3, 0xf5, 0x5c, 0x1a, 0x63, 0x12, 0x58, 0xd6, 0x9c, 0xf7,
                                           0xa2, 0xde, 0xf9, 0xde, 0x14, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                           0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10};

// s (little-endian) < L.
bool is_canonical_scalar(const unsigned char* s) {
  for (int i = 31; i >= 0; --i) {
    if (s[i] < GROUP_ORDER[i]) return true;
    if (s[i] > GROUP_ORDER[i]) return false;
  }
  return false;  // equal to L
}

// A decodable point that is not of small order.
bool is_strict_point(Curve25519Field& field, const unsigned char* bytes) {
  auto point = field.decode(bytes);
  return point && !field.has_small_order(*point);
}

}  // namespace

struct Sha256::State {
  std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx;
};

Sha256::Sha256() : state_(std::make_unique<State>()) {
  state_->ctx.reset(EVP_MD_CTX_new());
  if (!state_->ctx || EVP_DigestInit_ex(state_->ctx.get(), EVP_sha256(), nullptr) != 1)
    throw std::runtime_error("SHA-256 is not available");
}

Sha256::~Sha256() = default;
Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;

void Sha256::update(std::string_view bytes) {
  if (bytes.empty()) return;
  if (EVP_DigestUpdate(state_->ctx.get(), bytes.data(), bytes.size()) != 1)
    throw std::runtime_error("SHA-256 update failed");
}

std::array<unsigned char, 32> Sha256::digest() {
  std::array<unsigned char, 32> out{};
  unsigned int len = 0;
  if (EVP_DigestFinal_ex(state_->ctx.get(), out.data(), &len) != 1 || len != out.size() ||
      EVP_DigestInit_ex(state_->ctx.get(), EVP_sha256(), nullptr) != 1)
    throw std::runtime_error("SHA-256 final failed");
  return out;
}

std::string Sha256::hex_digest() {
  auto d = digest();
  return to_hex(std::string_view(reinterpret_cast<const char*>(d.data()), d.size()));
}

std::string to_hex(std::string_view bytes) {
  static constexpr char HEX_DIGITS[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (char c : bytes) {
    auto b = static_cast<unsigned char>(c);
    out += HEX_DIGITS[b >> 4];
    out += HEX_DIGITS[b & 15];
  }
  return out;
}

std::string sha256_hex(std::string_view bytes) {
  Sha256 hash;
  hash.update(bytes);
  return hash.hex_digest();
}

std::string random_bytes(std::size_t n) {
  std::string out(n, '\0');
  std::size_t done = 0;
  while (done < n) {
    std::size_t chunk = n - done;
    if (chunk > static_cast<std::size_t>(INT_MAX)) chunk = INT_MAX;
    if (RAND_bytes(reinterpret_cast<unsigned char*>(out.data() + done), static_cast<int>(chunk)) != 1)
      throw std::runtime_error("the system's random source failed");
    done += chunk;
  }
  return out;
}

std::string random_alphanumeric(std::size_t n) {
  constexpr std::string_view ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string out;
  out.reserve(n);
  while (out.size() < n) {
    for (unsigned char byte : random_bytes(16)) {
      if (byte >= 248) continue;  // 248 = 4 * 62: keeps the draw even
      out.push_back(ALPHABET[byte % ALPHABET.size()]);
      if (out.size() == n) break;
    }
  }
  return out;
}

bool ed25519_verify(std::string_view public_key, std::string_view message, std::string_view signature) {
  if (public_key.size() != 32 || signature.size() != 64) return false;
  const auto* key = reinterpret_cast<const unsigned char*>(public_key.data());
  const auto* sig = reinterpret_cast<const unsigned char*>(signature.data());
  // The strict form: s canonical, R and the key canonical points of the curve that are not of
  // small order. OpenSSL then checks the equation itself.
  if (!is_canonical_scalar(sig + 32)) return false;
  try {
    Curve25519Field field;
    if (!is_strict_point(field, key) || !is_strict_point(field, sig)) return false;
  } catch (const std::bad_alloc&) {
    return false;
  }
  std::unique_ptr<EVP_PKEY, PkeyFree> pkey(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key, public_key.size()));
  if (!pkey) return false;
  std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
  if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1) return false;
  return EVP_DigestVerify(ctx.get(), sig, signature.size(), reinterpret_cast<const unsigned char*>(message.data()),
                          message.size()) == 1;
}

}  // namespace rz
