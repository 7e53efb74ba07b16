// Text helpers: UTF-8, white space, ASCII case, and the quoted strings of JSON and TOML.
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

// Appends the code point's UTF-8 form as it is, a surrogate included (the generalized form
// that carries a lone UTF-16 surrogate); values above U+10FFFF give U+FFFD.
void append_utf8(std::string& out, char32_t code_point);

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

// An ASCII letter or digit.
constexpr bool is_ascii_alphanumeric(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Whether the text is `count` ASCII letters or digits, as random_alphanumeric makes them.
constexpr bool is_ascii_alphanumeric(std::string_view text, std::size_t count) {
  if (text.size() != count) return false;
  for (char c : text) {
    if (!is_ascii_alphanumeric(c)) return false;
  }
  return true;
}

// An ASCII letter lower-cased; any other byte unchanged.
constexpr char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// ASCII letters lower-cased; other bytes unchanged.
std::string to_ascii_lower(std::string_view text);

// The same bytes once ASCII letters are lower-cased (header names, file extensions, hex digits,
// Windows names); any other byte must match exactly. Inline, so that the build's own tools can
// use it without the library.
constexpr bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  return true;
}

// How `append_quoted` writes the characters a quoted string may not hold as they are. JSON and
// TOML's basic strings share their escapes (\" \\ \b \t \n \f \r \uXXXX); the writers differ
// in which of them they use, and each keeps its own so that what it writes stays byte for byte
// what it wrote before.
enum class QuoteEscapes {
  // JSON with every control character (U+0000 to U+001F) as \u00xx: the JSON editor's values.
  JsonHex,
  // JSON as nlohmann's dump writes it: \b \f \n \r \t, the other controls as \u00xx.
  JsonShort,
  // A TOML basic string: \b \t \n \f \r, the other controls and U+007F as \u00XX.
  Toml,
};

// `text` in double quotes, appended to `out`: the quote and the backslash escaped, control
// characters as `escapes` says, every other byte (UTF-8 included) as it is.
void append_quoted(std::string& out, std::string_view text, QuoteEscapes escapes);

}  // namespace rz
