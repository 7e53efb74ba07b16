/*
 * Turns a byte offset into a line and column by scanning the text before it, and adds that place
 * to an error's message.
 */
#include "config/documents/document_error.h"

namespace rz::config {

TextPosition position_in(std::string_view text, std::size_t offset) {
  TextPosition position;
  position.offset = offset;
  // substr stops at the text's end, so a larger offset gives the end's line and column.
  const std::string_view before = text.substr(0, offset);
  for (char c : before) {
    if (c == '\n') {
      ++position.line;
      position.column = 1;
    } else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {  // not a UTF-8 continuation byte
      ++position.column;
    }
  }
  return position;
}

std::string DocumentError::text() const {
  if (!at) return what;
  return what + " at line " + std::to_string(at->line) + ", column " + std::to_string(at->column);
}

}  // namespace rz::config
