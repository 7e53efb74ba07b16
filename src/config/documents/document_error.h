// What the JSON and TOML documents refuse: a text that does not read, with the place where it
// stops reading, or an edit that cannot be made. For logs and tests only: it never reaches the
// user, whose message the caller chooses (tool_documents.h).
#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace rz::config {

// A place in a text: its byte offset, and the line and column it stands at (both from 1; the
// column counts code points from the line's start).
struct TextPosition {
  std::size_t offset = 0;
  std::size_t line = 1;
  std::size_t column = 1;
  bool operator==(const TextPosition&) const = default;
};

// The place of `offset` in `text` (lines end at LF).
TextPosition position_in(std::string_view text, std::size_t offset);

struct DocumentError {
  // Not explicit: a plain text is a failure with no place in the text (an edit whose path leads
  // nowhere, a text that is not UTF-8 or too long).
  DocumentError(std::string what, std::optional<TextPosition> at = std::nullopt) : what(std::move(what)), at(at) {}

  std::string what;
  std::optional<TextPosition> at;  // where a text stops reading

  // "unterminated string at line 3, column 7", or `what` alone.
  std::string text() const;
};

template <class T>
using DocumentResult = std::expected<T, DocumentError>;
using DocumentStatus = DocumentResult<void>;

}  // namespace rz::config
