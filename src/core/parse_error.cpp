#include "core/parse_error.h"

namespace rz {

TextPosition position_in(std::string_view text, std::size_t offset) { return TextCursor(text).at(offset); }

TextPosition TextCursor::at(std::size_t offset) {
  if (offset > text_.size()) offset = text_.size();
  for (; position_.offset < offset; ++position_.offset) {
    const char c = text_[position_.offset];
    if (c == '\n') {
      ++position_.line;
      position_.column = 1;
    } else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {  // not a UTF-8 continuation byte
      ++position_.column;
    }
  }
  return position_;
}

std::string ParseError::text() const {
  if (!at) return what;
  return what + " at line " + std::to_string(at->line) + ", column " + std::to_string(at->column);
}

}  // namespace rz
