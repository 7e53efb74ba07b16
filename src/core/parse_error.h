// What a reader of outside text refuses (a JSON or TOML document, a catalog, a release manifest,
// a signature file): what stops it and, where the reader knows it, the place in the text. For
// logs and tests only: a ParseError never reaches the user. The caller that speaks to the user
// chooses the message, and the compiler keeps a ParseError from standing where a Result's
// message stands.
#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace rz {

// A place in a text: its byte offset, and the line and column it stands at (both from 1; the
// column counts code points from the line's start, so a Chinese character counts one).
struct TextPosition {
  std::size_t offset = 0;
  std::size_t line = 1;
  std::size_t column = 1;
  bool operator==(const TextPosition&) const = default;
};

// The place of `offset` in `text` (lines end at LF; an offset past the end is the end).
TextPosition position_in(std::string_view text, std::size_t offset);

// The places of offsets taken in increasing order, for a reader that notes many of them in one
// pass: each step counts only the bytes since the last.
class TextCursor {
 public:
  explicit TextCursor(std::string_view text) : text_(text) {}
  // The place of `offset`, which is no smaller than the one asked before.
  TextPosition at(std::size_t offset);

 private:
  std::string_view text_;
  TextPosition position_;
};

struct ParseError {
  // Not explicit: a plain text is a refusal with no place in the text (a record's field missing,
  // an edit whose path leads nowhere, a text that is not UTF-8 or too long).
  ParseError(std::string what, std::optional<TextPosition> at = std::nullopt) : what(std::move(what)), at(at) {}

  std::string what;
  std::optional<TextPosition> at;  // where the text stops reading

  // "unterminated string at line 3, column 7", or `what` alone.
  std::string text() const;
};

template <class T>
using ParseResult = std::expected<T, ParseError>;
using ParseStatus = ParseResult<void>;

// The failure side of a ParseResult: `return parse_failure("missing field `id`", node.at);`
inline std::unexpected<ParseError> parse_failure(std::string what, std::optional<TextPosition> at = std::nullopt) {
  return std::unexpected<ParseError>(ParseError(std::move(what), at));
}

}  // namespace rz
