// UTF-8 and white-space helpers.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace rz {

// Well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
bool is_valid_utf8(std::string_view text);

// The code points of well-formed UTF-8; nullopt otherwise.
std::optional<std::u32string> decode_utf8(std::string_view text);

// UTF-8 of one code point. Surrogates and values above U+10FFFF give U+FFFD.
std::string encode_utf8(char32_t code_point);

// The Unicode White_Space property (its 25 code points).
bool is_unicode_white_space(char32_t code_point);

// `utf8` without leading and trailing White_Space code points. Non-ASCII white space is
// trimmed only where the text around it is well-formed UTF-8.
std::string_view trim_unicode_white_space(std::string_view utf8);

// Without leading and trailing ASCII white space (space, \t, \n, \v, \f, \r).
std::string_view trim_ascii_white_space(std::string_view text);

// A decimal number as written in source text ("-1.5", "+2e3", "0.25"), read the same whatever
// the process locale (strtod would stop at "." under a locale with a decimal comma). Absent
// unless the whole text is one number.
std::optional<double> parse_decimal(std::string_view text);

// ASCII letters lower-cased; other bytes unchanged.
std::string to_ascii_lower(std::string_view text);

}  // namespace rz
