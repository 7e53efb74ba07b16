// TOML strings: basic and literal, one-line and multi-line, with their escapes.
#include "config/documents/toml_parser.h"

#include "core/text.h"

namespace rz::config::toml {

// Called with pos_ on the first digit. pos_ moves past the digits only once they have all been
// read, so on a short or bad escape it still stands at the first one.
ParseResult<std::uint32_t> Parser::hex_code(int digits) {
  if (pos_ + static_cast<std::size_t>(digits) > s_.size()) return error("short unicode escape");
  std::uint32_t v = 0;
  for (int i = 0; i < digits; ++i) {
    char h = s_[pos_ + static_cast<std::size_t>(i)];
    if (!is_hex(h)) return error("bad unicode escape");
    // '0' to '9' sort below the letters, so the test on '9' splits the two groups, and | 0x20
    // lowers a letter: 'C' gives 'c' - 'a' + 10 = 12. Eight digits fill 32 bits exactly, so v
    // can't overflow before the range check.
    v = v * 16 + static_cast<std::uint32_t>(h <= '9' ? h - '0' : (h | 0x20) - 'a' + 10);
  }
  pos_ += static_cast<std::size_t>(digits);
  if (v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return error("escape is not a scalar value");
  return v;
}

// Expects pos_ on the backslash. On success the decoded text is appended and pos_ stands after the
// last character of the escape.
ParseStatus Parser::escape(std::string& out) {
  ++pos_;
  if (pos_ >= s_.size()) return error("unterminated escape");
  char e = s_[pos_++];
  switch (e) {
    case 'b': out += '\b'; return ok();
    case 't': out += '\t'; return ok();
    case 'n': out += '\n'; return ok();
    case 'f': out += '\f'; return ok();
    case 'r': out += '\r'; return ok();
    case '"': out += '"'; return ok();
    case '\\': out += '\\'; return ok();
    case 'u': out += encode_utf8(RZ_TRY(hex_code(4))); return ok();
    case 'U': out += encode_utf8(RZ_TRY(hex_code(8))); return ok();
    // Steps back so that pos_ is on the unknown letter, not after it, when the error is made.
    default: --pos_; return error("bad escape");
  }
}

ParseResult<std::string> Parser::basic_string() {
  ++pos_;
  std::string out;
  while (true) {
    if (pos_ >= s_.size()) return error("unterminated string");
    unsigned char c = static_cast<unsigned char>(s_[pos_]);
    if (c == '"') {
      ++pos_;
      return out;
    }
    if (c == '\\') {
      RZ_CHECK(escape(out));
    } else if (bad_control(c)) {
      return error("control character in string");
    } else {
      out += static_cast<char>(c);
      ++pos_;
    }
  }
}

// Nothing is decoded between single quotes, so the content is one unbroken slice of the source and
// is copied in one go; a backslash stays a backslash.
ParseResult<std::string> Parser::literal_string() {
  ++pos_;
  std::size_t start = pos_;
  while (true) {
    if (pos_ >= s_.size()) return error("unterminated string");
    unsigned char c = static_cast<unsigned char>(s_[pos_]);
    if (c == '\'') break;
    if (bad_control(c)) return error("control character in string");
    ++pos_;
  }
  std::string out(s_.substr(start, pos_ - start));
  ++pos_;
  return out;
}

// Consumes one line end, "\n" or "\r\n", and appends it to out as written; a null out drops it. A
// lone '\r' is no line end here and is left for the caller.
bool Parser::newline(std::string* out) {
  if (pos_ < s_.size() && s_[pos_] == '\n') {
    ++pos_;
    if (out) *out += '\n';
    return true;
  }
  if (at("\r\n")) {
    pos_ += 2;
    if (out) *out += "\r\n";
    return true;
  }
  return false;
}

// Reads the whole run of quotes at pos_ and tells whether it ends the string. One or two quotes
// are content. Three to five end it, and those beyond three are content: in a""""" the run is 5,
// so two quotes are added and the string closes.
ParseResult<bool> Parser::closing(char quote, std::string& out) {
  std::size_t run = 0;
  while (pos_ + run < s_.size() && s_[pos_ + run] == quote) ++run;
  if (run < 3) {
    out.append(run, quote);
    pos_ += run;
    return false;
  }
  if (run > 5) return error("too many quotes");
  out.append(run - 3, quote);
  pos_ += run;
  return true;
}

ParseResult<std::string> Parser::multiline_basic() {
  pos_ += 3;
  std::string out;
  // A line end straight after the opening quotes is not part of the string.
  newline(nullptr);
  while (true) {
    if (pos_ >= s_.size()) return error("unterminated string");
    unsigned char c = static_cast<unsigned char>(s_[pos_]);
    if (c == '"') {
      if (RZ_TRY(closing('"', out))) return out;
    } else if (c == '\\') {
      // A backslash with only blanks between it and the line end joins lines: the line end and all
      // blanks and line ends after it are dropped, so "a \", a line end and "  b" give "a b".
      // Otherwise pos_ must go back to the backslash, where escape() expects it.
      std::size_t save = pos_;
      ++pos_;
      skip_ws();
      if (newline(nullptr)) {
        while (true) {
          skip_ws();
          if (!newline(nullptr)) break;
        }
      } else {
        pos_ = save;
        RZ_CHECK(escape(out));
      }
    } else if (newline(&out)) {
    } else if (bad_control(c)) {
      return error("control character in string");
    } else {
      out += static_cast<char>(c);
      ++pos_;
    }
  }
}

ParseResult<std::string> Parser::multiline_literal() {
  pos_ += 3;
  std::string out;
  newline(nullptr);
  while (true) {
    if (pos_ >= s_.size()) return error("unterminated string");
    unsigned char c = static_cast<unsigned char>(s_[pos_]);
    if (c == '\'') {
      if (RZ_TRY(closing('\'', out))) return out;
    } else if (newline(&out)) {
    } else if (bad_control(c)) {
      return error("control character in string");
    } else {
      out += static_cast<char>(c);
      ++pos_;
    }
  }
}

}  // namespace rz::config::toml
