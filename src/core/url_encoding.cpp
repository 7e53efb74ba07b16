/*
 * Converts between bytes, code points and percent-escapes for the URL parser. Input is decoded
 * without ever failing, bad sequences becoming U+FFFD, and the parser then writes single code
 * points back through an encode set that depends on the component. "%" belongs to no set, so
 * escapes already in the input are not escaped twice. Percent-decoding works on bytes and may
 * yield ill-formed UTF-8, which callers needing text must decode again.
 */
#include "core/url_encoding.h"

#include "core/text.h"

namespace rz::url::detail {

std::u32string decode_utf8_lossy(std::string_view bytes) {
  std::u32string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  const std::size_t n = bytes.size();
  while (i < n) {
    const unsigned char b0 = static_cast<unsigned char>(bytes[i]);
    if (b0 < 0x80) {
      out.push_back(b0);
      ++i;
      continue;
    }
    std::size_t needed = 0;
    char32_t cp = 0;
    // Bounds for the next continuation byte. The lead byte narrows them for the second byte only,
    // which excludes overlong forms (E0, F0), surrogates (ED) and values above U+10FFFF (F4).
    unsigned char lower = 0x80;
    unsigned char upper = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
      needed = 1;
      cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
      needed = 2;
      cp = b0 & 0x0F;
      if (b0 == 0xE0) lower = 0xA0;
      if (b0 == 0xED) upper = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
      needed = 3;
      cp = b0 & 0x07;
      if (b0 == 0xF0) lower = 0x90;
      if (b0 == 0xF4) upper = 0x8F;
    } else {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    bool bad = false;
    for (std::size_t k = 0; k < needed; ++k, ++j) {
      if (j >= n) {
        bad = true;
        break;
      }
      const unsigned char b = static_cast<unsigned char>(bytes[j]);
      if (b < lower || b > upper) {
        bad = true;
        break;
      }
      lower = 0x80;
      upper = 0xBF;
      cp = (cp << 6) | (b & 0x3F);
    }
    if (bad) {
      // The maximal subpart is replaced by one U+FFFD; the offending byte starts anew.
      out.push_back(0xFFFD);
      // `j` is at the byte that did not fit, so E2 82 41 gives U+FFFD and then "A".
      i = j;
      continue;
    }
    out.push_back(cp);
    i = j;
  }
  return out;
}

namespace {

// The sets build on each other: Userinfo contains Path, which contains Query. Controls, DEL and
// non-ASCII are in all of them.
bool in_set(char32_t c, EncodeSet set) {
  if (c < 0x20 || c > 0x7E) return true;
  switch (set) {
    case EncodeSet::C0Control: return false;
    case EncodeSet::Fragment: return c == ' ' || c == '"' || c == '<' || c == '>' || c == '`';
    case EncodeSet::Query: return c == ' ' || c == '"' || c == '#' || c == '<' || c == '>';
    case EncodeSet::SpecialQuery: return in_set(c, EncodeSet::Query) || c == '\'';
    case EncodeSet::Path:
      return in_set(c, EncodeSet::Query) || c == '?' || c == '^' || c == '`' || c == '{' || c == '}';
    case EncodeSet::Userinfo:
      return in_set(c, EncodeSet::Path) || c == '/' || c == ':' || c == ';' || c == '=' || c == '@' ||
             (c >= '[' && c <= ']') || c == '|';
  }
  return false;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string encode_utf8(std::u32string_view code_points) {
  std::string out;
  out.reserve(code_points.size());
  // The qualification is needed: inside `detail`, this function hides the one for a single code
  // point.
  for (char32_t cp : code_points) out += rz::encode_utf8(cp);
  return out;
}

void append_percent_encoded(std::string& out, char32_t code_point, EncodeSet set) {
  if (!in_set(code_point, set)) {
    // Outside the set means 0x20 to 0x7E, so the cast loses nothing.
    out.push_back(static_cast<char>(code_point));
    return;
  }
  static constexpr char HEX_DIGITS[] = "0123456789ABCDEF";
  // Escapes each UTF-8 byte: U+00E9 becomes "%C3%A9".
  for (unsigned char b : rz::encode_utf8(code_point)) {
    out.push_back('%');
    out.push_back(HEX_DIGITS[b >> 4]);
    out.push_back(HEX_DIGITS[b & 0x0F]);
  }
}

std::string percent_decode_bytes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Both digits must lie within the text, so a final "%4" is copied as it is. Decoded output is
    // not scanned again: "%2541" gives "%41".
    if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 && hex_value(text[i + 2]) >= 0) {
      out.push_back(static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2])));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

}  // namespace rz::url::detail
