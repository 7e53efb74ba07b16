#include "core/text.h"

#include <charconv>
#include <limits>

namespace rz {
namespace {

struct Decoded {
  char32_t code_point;
  std::size_t length;
};

// The well-formed code point at the start of `s` (Unicode table 3-7), if any.
std::optional<Decoded> decode_one(std::string_view s) {
  if (s.empty()) return std::nullopt;
  const auto b0 = static_cast<unsigned char>(s[0]);
  if (b0 < 0x80) return Decoded{b0, 1};
  std::size_t length;
  char32_t cp;
  unsigned char lo = 0x80, hi = 0xbf;  // bounds of the second byte
  if (b0 >= 0xc2 && b0 <= 0xdf) {
    length = 2;
    cp = b0 & 0x1f;
  } else if (b0 >= 0xe0 && b0 <= 0xef) {
    length = 3;
    cp = b0 & 0x0f;
    if (b0 == 0xe0) lo = 0xa0;       // no overlong forms
    else if (b0 == 0xed) hi = 0x9f;  // no surrogates
  } else if (b0 >= 0xf0 && b0 <= 0xf4) {
    length = 4;
    cp = b0 & 0x07;
    if (b0 == 0xf0) lo = 0x90;       // no overlong forms
    else if (b0 == 0xf4) hi = 0x8f;  // nothing above U+10FFFF
  } else {
    return std::nullopt;
  }
  if (s.size() < length) return std::nullopt;
  for (std::size_t i = 1; i < length; ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    const unsigned char min = i == 1 ? lo : 0x80;
    const unsigned char max = i == 1 ? hi : 0xbf;
    if (b < min || b > max) return std::nullopt;
    cp = (cp << 6) | (b & 0x3f);
  }
  return Decoded{cp, length};
}

bool is_ascii_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

}  // namespace

bool is_valid_utf8(std::string_view text) {
  while (!text.empty()) {
    auto d = decode_one(text);
    if (!d) return false;
    text.remove_prefix(d->length);
  }
  return true;
}

std::optional<std::u32string> decode_utf8(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  while (!text.empty()) {
    auto d = decode_one(text);
    if (!d) return std::nullopt;
    out += d->code_point;
    text.remove_prefix(d->length);
  }
  return out;
}

std::string encode_utf8(char32_t cp) {
  if (cp >= 0xd800 && cp <= 0xdfff) cp = 0xfffd;
  std::string out;
  append_utf8(out, cp);
  return out;
}

void append_utf8(std::string& out, char32_t cp) {
  if (cp > 0x10ffff) cp = 0xfffd;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xc0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3f));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xe0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (cp & 0x3f));
  } else {
    out += static_cast<char>(0xf0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3f));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (cp & 0x3f));
  }
}

bool is_unicode_white_space(char32_t cp) {
  switch (cp) {
    case 0x0009:
    case 0x000a:
    case 0x000b:
    case 0x000c:
    case 0x000d:
    case 0x0020:
    case 0x0085:
    case 0x00a0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202f:
    case 0x205f:
    case 0x3000: return true;
    default: return cp >= 0x2000 && cp <= 0x200a;
  }
}

std::string_view trim_unicode_white_space(std::string_view utf8) {
  while (!utf8.empty()) {
    auto d = decode_one(utf8);
    if (!d || !is_unicode_white_space(d->code_point)) break;
    utf8.remove_prefix(d->length);
  }
  while (!utf8.empty()) {
    // The last code point starts at most three bytes before the end.
    std::size_t start = utf8.size() - 1;
    while (start > 0 && utf8.size() - start < 4 && (static_cast<unsigned char>(utf8[start]) & 0xc0) == 0x80) --start;
    auto d = decode_one(utf8.substr(start));
    if (!d || start + d->length != utf8.size() || !is_unicode_white_space(d->code_point)) break;
    utf8.remove_suffix(d->length);
  }
  return utf8;
}

std::string_view trim_ascii_white_space(std::string_view text) {
  while (!text.empty() && is_ascii_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_ascii_space(text.back())) text.remove_suffix(1);
  return text;
}

std::string to_ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = ascii_lower(c);
  return out;
}

void append_quoted(std::string& out, std::string_view text, QuoteEscapes escapes) {
  const bool short_forms = escapes != QuoteEscapes::JsonHex;
  const bool toml = escapes == QuoteEscapes::Toml;
  const std::string_view hex = toml ? "0123456789ABCDEF" : "0123456789abcdef";
  out += '"';
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    const char* short_form = nullptr;
    switch (c) {
      case '"': short_form = "\\\""; break;
      case '\\': short_form = "\\\\"; break;
      case '\b': short_form = short_forms ? "\\b" : nullptr; break;
      case '\t': short_form = short_forms ? "\\t" : nullptr; break;
      case '\n': short_form = short_forms ? "\\n" : nullptr; break;
      case '\f': short_form = short_forms ? "\\f" : nullptr; break;
      case '\r': short_form = short_forms ? "\\r" : nullptr; break;
      default: break;
    }
    if (short_form != nullptr) {
      out += short_form;
    } else if (u < 0x20 || (toml && u == 0x7F)) {
      out += "\\u00";
      out += hex[u >> 4];
      out += hex[u & 15];
    } else {
      out += c;
    }
  }
  out += '"';
}

std::optional<double> parse_decimal(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || text.front() == '+') return std::nullopt;
  double value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (end != text.data() + text.size()) return std::nullopt;
  if (error == std::errc::result_out_of_range) {
    // Beyond the range of a double: infinity or zero with the number's sign, as strtod gives.
    const bool negative = text.front() == '-';
    const auto e = text.find_first_of("eE");
    const bool tiny = e != std::string_view::npos && e + 1 < text.size() && text[e + 1] == '-';
    if (tiny) return negative ? -0.0 : 0.0;
    return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
  }
  if (error != std::errc()) return std::nullopt;
  return value;
}

}  // namespace rz
