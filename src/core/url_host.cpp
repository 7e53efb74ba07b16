#include "core/url_host.h"

#include "core/text.h"
#include "core/url_encoding.h"

#include <idn2.h>

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace rz::url::detail {

namespace {

bool is_forbidden_host_code_point(char32_t c) {
  switch (c) {
    case 0x00:
    case 0x09:
    case 0x0A:
    case 0x0D:
    case ' ':
    case '#':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '@':
    case '[':
    case '\\':
    case ']':
    case '^':
    case '|': return true;
    default: return false;
  }
}

bool is_forbidden_domain_code_point(char32_t c) {
  return is_forbidden_host_code_point(c) || c <= 0x1F || c == '%' || c == 0x7F;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::vector<std::string_view> split_on_dots(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    std::size_t dot = text.find('.', start);
    if (dot == std::string_view::npos) {
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, dot - start));
    start = dot + 1;
  }
}

// The IPv4 number parser. The value saturates above 2^32, which every caller treats as too big.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view input) {
  if (input.empty()) return std::nullopt;
  int radix = 10;
  if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
    input.remove_prefix(2);
    radix = 16;
  } else if (input.size() >= 2 && input[0] == '0') {
    input.remove_prefix(1);
    radix = 8;
  }
  if (input.empty()) return 0;
  std::uint64_t value = 0;
  for (char ch : input) {
    int digit = hex_digit(ch);
    if (digit < 0 || digit >= radix) return std::nullopt;
    if (value <= (std::uint64_t{1} << 33)) value = value * radix + digit;
  }
  return value;
}

bool ends_in_a_number(std::string_view input) {
  auto parts = split_on_dots(input);
  if (parts.back().empty()) {
    if (parts.size() == 1) return false;
    parts.pop_back();
  }
  std::string_view last = parts.back();
  if (!last.empty() && last.find_first_not_of("0123456789") == std::string_view::npos) return true;
  return parse_ipv4_number(last).has_value();
}

std::optional<std::string> parse_ipv4(std::string_view input) {
  auto parts = split_on_dots(input);
  if (parts.back().empty() && parts.size() > 1) parts.pop_back();
  if (parts.size() > 4) return std::nullopt;
  std::vector<std::uint64_t> numbers;
  for (auto part : parts) {
    auto number = parse_ipv4_number(part);
    if (!number) return std::nullopt;
    numbers.push_back(*number);
  }
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
    if (numbers[i] > 255) return std::nullopt;
  }
  if (numbers.back() >= (std::uint64_t{1} << (8 * (5 - numbers.size())))) return std::nullopt;
  std::uint64_t ipv4 = numbers.back();
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) ipv4 += numbers[i] << (8 * (3 - i));
  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8) {
    if (!out.empty()) out += '.';
    out += std::to_string((ipv4 >> shift) & 0xFF);
  }
  return out;
}

std::optional<std::string> parse_ipv6(std::string_view input) {
  std::array<std::uint16_t, 8> address{};
  int piece_index = 0;
  int compress = -1;
  std::size_t pointer = 0;
  const std::size_t n = input.size();
  auto at = [&](std::size_t i) -> int { return i < n ? static_cast<unsigned char>(input[i]) : -1; };
  auto is_digit = [](int c) { return c >= '0' && c <= '9'; };

  if (at(pointer) == ':') {
    if (at(pointer + 1) != ':') return std::nullopt;
    pointer += 2;
    ++piece_index;
    compress = piece_index;
  }
  while (at(pointer) != -1) {
    if (piece_index == 8) return std::nullopt;
    if (at(pointer) == ':') {
      if (compress != -1) return std::nullopt;
      ++pointer;
      ++piece_index;
      compress = piece_index;
      continue;
    }
    unsigned value = 0;
    int length = 0;
    while (length < 4 && at(pointer) != -1 && hex_digit(static_cast<char>(at(pointer))) >= 0) {
      value = value * 16 + hex_digit(static_cast<char>(at(pointer)));
      ++pointer;
      ++length;
    }
    if (at(pointer) == '.') {
      if (length == 0) return std::nullopt;
      pointer -= length;
      if (piece_index > 6) return std::nullopt;
      int numbers_seen = 0;
      while (at(pointer) != -1) {
        int ipv4_piece = -1;
        if (numbers_seen > 0) {
          if (at(pointer) == '.' && numbers_seen < 4) {
            ++pointer;
          } else {
            return std::nullopt;
          }
        }
        if (!is_digit(at(pointer))) return std::nullopt;
        while (is_digit(at(pointer))) {
          int number = at(pointer) - '0';
          if (ipv4_piece == -1) {
            ipv4_piece = number;
          } else if (ipv4_piece == 0) {
            return std::nullopt;
          } else {
            ipv4_piece = ipv4_piece * 10 + number;
          }
          if (ipv4_piece > 255) return std::nullopt;
          ++pointer;
        }
        address[piece_index] = static_cast<std::uint16_t>(address[piece_index] * 0x100 + ipv4_piece);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece_index;
      }
      if (numbers_seen != 4) return std::nullopt;
      break;
    } else if (at(pointer) == ':') {
      ++pointer;
      if (at(pointer) == -1) return std::nullopt;
    } else if (at(pointer) != -1) {
      return std::nullopt;
    }
    address[piece_index] = static_cast<std::uint16_t>(value);
    ++piece_index;
  }
  if (compress != -1) {
    int swaps = piece_index - compress;
    piece_index = 7;
    while (piece_index != 0 && swaps > 0) {
      std::swap(address[piece_index], address[compress + swaps - 1]);
      --piece_index;
      --swaps;
    }
  } else if (piece_index != 8) {
    return std::nullopt;
  }

  // Serialize: the first longest run of two or more zero pieces becomes "::".
  int best_start = -1;
  int best_length = 1;
  for (int i = 0; i < 8;) {
    if (address[i] != 0) {
      ++i;
      continue;
    }
    int j = i;
    while (j < 8 && address[j] == 0) ++j;
    if (j - i > best_length) {
      best_start = i;
      best_length = j - i;
    }
    i = j;
  }
  static constexpr char HEX_DIGITS[] = "0123456789abcdef";
  std::string out = "[";
  bool ignore0 = false;
  for (int i = 0; i < 8; ++i) {
    if (ignore0 && address[i] == 0) continue;
    ignore0 = false;
    if (i == best_start) {
      out += i == 0 ? "::" : ":";
      ignore0 = true;
      continue;
    }
    std::string piece;
    unsigned v = address[i];
    do {
      piece.insert(piece.begin(), HEX_DIGITS[v & 0xF]);
      v >>= 4;
    } while (v != 0);
    out += piece;
    if (i != 7) out += ':';
  }
  out += ']';
  return out;
}

std::optional<std::string> parse_opaque_host(std::string_view input) {
  for (char ch : input) {
    if (is_forbidden_host_code_point(static_cast<unsigned char>(ch))) return std::nullopt;
  }
  std::string out;
  for (char32_t cp : decode_utf8_lossy(input)) append_percent_encoded(out, cp, EncodeSet::C0Control);
  return out;
}

bool needs_idna(std::string_view domain) {
  for (char ch : domain) {
    if (static_cast<unsigned char>(ch) >= 0x80) return true;
  }
  for (auto label : split_on_dots(domain)) {
    if (equal_ignoring_ascii_case(label.substr(0, 4), "xn--")) return true;
  }
  return false;
}

// UTS #46 ToASCII of one label (non-transitional); false when libidn2 refuses it.
bool idna_lookup(const std::string& input, std::string& result) {
  uint8_t* output = nullptr;
  int rc = idn2_lookup_u8(reinterpret_cast<const uint8_t*>(input.c_str()), &output, IDN2_NONTRANSITIONAL);
  if (rc == IDN2_OK && output != nullptr) result.assign(reinterpret_cast<const char*>(output));
  if (output != nullptr) idn2_free(output);
  return rc == IDN2_OK;
}

// The labels of a domain, split at the full stops that UTS #46 maps to ".".
std::vector<std::string_view> split_labels(std::string_view domain) {
  std::vector<std::string_view> labels;
  std::size_t start = 0;
  std::size_t i = 0;
  while (i < domain.size()) {
    std::size_t width = 0;
    if (domain[i] == '.') {
      width = 1;
    } else if (domain.substr(i, 3) == "\xE3\x80\x82" || domain.substr(i, 3) == "\xEF\xBC\x8E" ||
               domain.substr(i, 3) == "\xEF\xBD\xA1") {
      width = 3;
    }
    if (width == 0) {
      ++i;
      continue;
    }
    labels.push_back(domain.substr(start, i - start));
    i += width;
    start = i;
  }
  labels.push_back(domain.substr(start));
  return labels;
}

}  // namespace

std::optional<std::string> domain_to_ascii(std::string_view domain_utf8) {
  std::string result;
  if (!needs_idna(domain_utf8)) {
    result = to_ascii_lower(domain_utf8);
  } else if (domain_utf8.find('\0') != std::string_view::npos) {
    // libidn2 reads a C string: a NUL would cut the domain short. UTS #46 keeps a NUL, and the
    // forbidden-code-point check then refuses it, so refusing here gives the same answer.
    return std::nullopt;
  } else {
    // Label by label: libidn2 holds a whole domain to the DNS length limits and to the hyphen
    // rules even in its plain ASCII labels, neither of which the URL Standard asks for. A plain
    // ASCII label only needs the lower-casing that UTS #46 gives it; the others go through
    // libidn2, which checks each label on its own (Bidi rule included) just the same.
    bool first = true;
    for (auto label : split_labels(domain_utf8)) {
      if (!first) result += '.';
      first = false;
      if (!needs_idna(label)) {
        result += to_ascii_lower(label);
        continue;
      }
      std::string mapped;
      if (!idna_lookup(std::string(label), mapped)) return std::nullopt;
      result += mapped;
    }
  }
  if (result.empty()) return std::nullopt;
  return result;
}

std::optional<std::string> parse_host(std::string_view input, bool not_special) {
  if (!input.empty() && input.front() == '[') {
    if (input.size() < 2 || input.back() != ']') return std::nullopt;
    return parse_ipv6(input.substr(1, input.size() - 2));
  }
  if (not_special) return parse_opaque_host(input);
  // The domain is the percent-decoded text read as UTF-8 (a leading BOM is not stripped).
  std::string domain = encode_utf8(decode_utf8_lossy(percent_decode_bytes(input)));
  auto ascii = domain_to_ascii(domain);
  if (!ascii) return std::nullopt;
  for (char ch : *ascii) {
    if (is_forbidden_domain_code_point(static_cast<unsigned char>(ch))) return std::nullopt;
  }
  for (unsigned char ch : *ascii) {
    if (ch >= 0x80) return std::nullopt;
  }
  if (ends_in_a_number(*ascii)) return parse_ipv4(*ascii);
  return ascii;
}

}  // namespace rz::url::detail
