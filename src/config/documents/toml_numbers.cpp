// TOML numbers: integers in four bases, floats and the special floats.
#include "config/documents/toml_parser.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <expected>
#include <optional>
#include <string>

#include "core/text.h"

namespace rz::config::toml {
namespace {

// Digits with single underscores between them.
template <class OkDigit>
bool digits(std::string_view d, OkDigit&& ok_digit) {
  if (d.empty() || d.front() == '_' || d.back() == '_') return false;
  for (std::size_t i = 0; i < d.size(); ++i) {
    if (d[i] == '_') {
      if (d[i + 1] == '_') return false;
    } else if (!ok_digit(d[i])) {
      return false;
    }
  }
  return true;
}

std::string strip(std::string_view d) {
  std::string out;
  for (char ch : d) {
    if (ch != '_') out += ch;
  }
  return out;
}

// An unsigned integer after its 0x, 0o or 0b prefix; the error's text on failure.
std::expected<std::int64_t, std::string> prefixed_integer(std::string_view body) {
  int base = body[1] == 'x' ? 16 : body[1] == 'o' ? 8 : 2;
  auto ok_digit = [base](char ch) {
    if (base == 16) return is_hex(ch);
    if (base == 8) return ch >= '0' && ch <= '7';
    return ch == '0' || ch == '1';
  };
  if (!digits(body.substr(2), ok_digit)) return std::unexpected(std::string("bad integer"));
  std::string d = strip(body.substr(2));
  errno = 0;
  unsigned long long v = std::strtoull(d.c_str(), nullptr, base);
  if (errno == ERANGE || v > static_cast<unsigned long long>(INT64_MAX))
    return std::unexpected(std::string("integer out of range"));
  return static_cast<std::int64_t>(v);
}

// What follows a float's integer part: a fraction, an exponent or both. The error's text, or
// none when it is well formed.
std::optional<std::string> float_tail_error(std::string_view rest) {
  std::size_t j = 0;
  if (rest[0] == '.') {
    j = 1;
    while (j < rest.size() && (is_digit(rest[j]) || rest[j] == '_')) ++j;
    if (!digits(rest.substr(1, j - 1), is_digit)) return "bad fraction";
  }
  if (j < rest.size() && (rest[j] == 'e' || rest[j] == 'E')) {
    ++j;
    if (j < rest.size() && (rest[j] == '+' || rest[j] == '-')) ++j;
    std::size_t k = j;
    while (k < rest.size() && (is_digit(rest[k]) || rest[k] == '_')) ++k;
    if (!digits(rest.substr(j, k - j), is_digit)) return "bad exponent";
    j = k;
  }
  if (j != rest.size() || j == 0) return "bad number";
  return std::nullopt;
}

}  // namespace

ParseStatus Parser::scalar(TomlNode& node) {
  std::size_t start = pos_;
  if (datetime(node)) return ok();
  pos_ = start;
  std::size_t end = pos_;
  while (end < s_.size() && (is_bare(s_[end]) || s_[end] == '+' || s_[end] == '.')) ++end;
  std::string_view tok = s_.substr(start, end - start);
  if (tok.empty()) return error("missing value");
  // Tools that read config.toml refuse longer numbers; so does this reader.
  if (tok.size() > MAX_NUMBER_LENGTH) return error("number too long");
  std::string_view body = tok;
  bool negative = false;
  bool signed_ = false;
  if (body[0] == '+' || body[0] == '-') {
    negative = body[0] == '-';
    signed_ = true;
    body.remove_prefix(1);
  }
  if (body == "inf" || body == "nan") {
    node.kind = TomlKind::Float;
    node.number = body == "inf" ? HUGE_VAL : std::nan("");
    if (negative) node.number = -node.number;
    pos_ = end;
    return ok();
  }
  if (body.size() > 2 && body[0] == '0' && (body[1] == 'x' || body[1] == 'o' || body[1] == 'b')) {
    if (signed_) return error("signed prefixed integer");
    auto v = prefixed_integer(body);
    if (!v) return error(v.error());
    node.kind = TomlKind::Integer;
    node.integer = *v;
    pos_ = end;
    return ok();
  }
  // Decimal: integer part, then fraction and exponent for a float.
  std::size_t i = 0;
  while (i < body.size() && (is_digit(body[i]) || body[i] == '_')) ++i;
  std::string_view int_part = body.substr(0, i);
  if (!digits(int_part, is_digit)) return error("bad number");
  if (int_part.size() > 1 && int_part[0] == '0') return error("leading zero");
  std::string_view rest = body.substr(i);
  if (rest.empty()) {
    std::string d = (negative ? "-" : "") + strip(int_part);
    errno = 0;
    long long v = std::strtoll(d.c_str(), nullptr, 10);
    if (errno == ERANGE) return error("integer out of range");
    node.kind = TomlKind::Integer;
    node.integer = v;
    pos_ = end;
    return ok();
  }
  if (auto bad = float_tail_error(rest)) return error(*bad);
  node.kind = TomlKind::Float;
  std::optional<double> number = parse_decimal(strip(tok));
  // A finite number beyond the range of a double is no value a reader can hold.
  if (!number || std::isinf(*number)) return error("float out of range");
  node.number = *number;
  pos_ = end;
  return ok();
}

}  // namespace rz::config::toml
