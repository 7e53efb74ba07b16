// The TOML 1.0 grammar: lines, keys, headers, strings, numbers, date-times, arrays and inline
// tables, building the tables of toml_document.h with the spans the editor needs. This part
// reads lines and sections; the others are named in toml_parser.h.
#include "config/documents/toml_parse.h"

#include "config/documents/toml_parser.h"
#include "core/text.h"

namespace rz::config {
namespace toml {

ParseStatus Parser::run(TomlNode& root) {
  // Spans are 32-bit offsets, so a longer text would make offset() wrap around.
  if (s_.size() > UINT32_MAX) return parse_failure("text too long");
  if (!is_valid_utf8(s_)) return parse_failure("text is not UTF-8");
  if (s_.starts_with("\xEF\xBB\xBF")) pos_ = 3;
  root.kind = TomlKind::Table;
  root.form = TableForm::Root;
  // The root section starts at 0 even when a byte order mark is skipped. Its header_end is then 3,
  // so spans still count the mark, while a later run_section starts reading after it.
  sections_.push_back(std::make_unique<TomlSection>(TomlSection{0, pos_, s_.size(), &root}));
  root.section = sections_.back().get();
  current_ = &root;
  at_section(0);
  limit_ = s_.size();
  return lines();
}

ParseStatus Parser::run_section(std::size_t index) {
  TomlSection& section = *sections_[index];
  // Only the body is checked for UTF-8, so the cost of an edit follows the size of its section and
  // not that of the text.
  std::string_view body = s_.substr(section.header_end, section.end - section.header_end);
  if (!is_valid_utf8(body)) return parse_failure("text is not UTF-8");
  region_ = true;
  current_ = section.table;
  at_section(index);
  pos_ = section.header_end;
  limit_ = section.end;
  return lines();
}

void Parser::at_section(std::size_t index) {
  index_ = index;
  section_ = sections_[index].get();
  base_ = section_->header_begin;
}

ParseStatus Parser::lines() {
  while (pos_ < limit_) {
    // Taken before the indentation is skipped, so a key's line span covers its leading white space
    // too.
    std::size_t line_begin = pos_;
    skip_ws();
    if (pos_ >= limit_) break;
    char c = s_[pos_];
    if (c == '\n' || c == '\r' || c == '#') {
      RZ_CHECK(end_of_line());
    } else if (c == '[') {
      RZ_CHECK(header(line_begin));
    } else {
      TomlNode* leaf = RZ_TRY(key_value(current_, nullptr, 0));
      RZ_CHECK(end_of_line());
      // Set after end_of_line, so the span takes in the comment and the break. With base_ at 100,
      // a line read from 112 to 118 is stored as 12 to 18.
      leaf->line = span(line_begin, pos_);
    }
    // The scanning helpers stop at the end of s_, not at limit_, so an unclosed array or string
    // can read on into the next section. In a whole parse limit_ is the text's size and this can't
    // happen.
    if (pos_ > limit_) return error("a value runs past the section");
  }
  return ok();
}

std::unexpected<ParseError> Parser::error(std::string what) const {
  return parse_failure(std::move(what), position_in(s_, pos_));
}

void Parser::skip_ws() {
  while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t')) ++pos_;
}

ParseStatus Parser::comment() {
  ++pos_;
  while (pos_ < s_.size() && s_[pos_] != '\n') {
    unsigned char c = static_cast<unsigned char>(s_[pos_]);
    // A CR is let through only as part of CR LF, and pos_ stays on it for the caller to consume. A
    // lone CR fails as a control character.
    if (c == '\r' && pos_ + 1 < s_.size() && s_[pos_ + 1] == '\n') break;
    if ((c < 0x20 && c != '\t') || c == 0x7F) return error("control character in comment");
    ++pos_;
  }
  return ok();
}

ParseStatus Parser::end_of_line() {
  skip_ws();
  if (pos_ < s_.size() && s_[pos_] == '#') RZ_CHECK(comment());
  // The last line needs no break.
  if (pos_ >= s_.size()) return ok();
  if (s_[pos_] == '\n') {
    ++pos_;
    return ok();
  }
  if (at("\r\n")) {
    pos_ += 2;
    return ok();
  }
  return error("expected the end of the line");
}

ParseStatus Parser::skip_ws_newlines() {
  while (pos_ < s_.size()) {
    char c = s_[pos_];
    if (c == ' ' || c == '\t' || c == '\n') {
      ++pos_;
    } else if (at("\r\n")) {
      pos_ += 2;
    } else if (c == '#') {
      RZ_CHECK(comment());
    } else {
      break;
    }
  }
  return ok();
}

}  // namespace toml

using toml::Parser;

ParseStatus parse_toml_text(std::string_view text, TomlNode& root, std::vector<std::unique_ptr<TomlSection>>& sections,
                            TomlArena& arena) {
  return Parser(text, sections, arena).run(root);
}

ParseStatus parse_toml_section(std::string_view text, std::vector<std::unique_ptr<TomlSection>>& sections,
                               std::size_t index, TomlArena& arena) {
  return Parser(text, sections, arena).run_section(index);
}

}  // namespace rz::config
