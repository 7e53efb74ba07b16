// Code point and percent-encoding helpers of the URL parser (internal to src/core/url*).
#pragma once

#include <string>
#include <string_view>

namespace rz::url::detail {

// UTF-8 decoding as the Encoding Standard does it: every ill-formed sequence gives U+FFFD.
std::u32string decode_utf8_lossy(std::string_view bytes);

// UTF-8 of code points (surrogates give U+FFFD).
std::string encode_utf8(std::u32string_view code_points);

enum class EncodeSet {
  C0Control,     // C0 controls and everything above "~"
  Fragment,      // C0Control + space " < > `
  Query,         // C0Control + space " # < >
  SpecialQuery,  // Query + '
  Path,          // Query + ? ^ ` { }
  Userinfo,      // Path + / : ; = @ [ \ ] |
};

// Appends the code point, UTF-8 percent-encoded with the set.
void append_percent_encoded(std::string& out, char32_t code_point, EncodeSet set);

// Percent-decoding of bytes: "%" and two hex digits give one byte; anything else is kept.
std::string percent_decode_bytes(std::string_view text);

}  // namespace rz::url::detail
