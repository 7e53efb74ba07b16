// The TOML grammar's reader, shared by the files that hold its parts: lines and sections
// (toml_parse.cpp), keys and tables (toml_tables.cpp), strings (toml_strings.cpp), numbers
// (toml_numbers.cpp), dates and times (toml_datetime.cpp). Internal to the documents folder.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "config/documents/toml_document.h"

namespace rz::config::toml {

inline constexpr int MAX_DEPTH = 128;
inline constexpr std::size_t MAX_NUMBER_LENGTH = 126;

inline bool is_digit(char c) { return c >= '0' && c <= '9'; }
inline bool is_hex(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
inline bool is_bare(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || is_digit(c) || c == '_' || c == '-';
}

inline int days_in_month(int year, int month) {
  static constexpr int DAYS_IN_MONTH[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0)) return 29;
  return DAYS_IN_MONTH[month - 1];
}

class Parser {
 public:
  Parser(std::string_view text, std::vector<std::unique_ptr<TomlSection>>& sections, TomlArena& arena)
      : s_(text), sections_(sections), arena_(arena) {}

  ParseStatus run(TomlNode& root);

  ParseStatus run_section(std::size_t index);

 private:
  std::uint32_t offset(std::size_t at) const { return static_cast<std::uint32_t>(at - base_); }
  TomlSpan span(std::size_t begin, std::size_t end) const { return TomlSpan{offset(begin), offset(end)}; }

  void at_section(std::size_t index);

  ParseStatus lines();

  std::unexpected<ParseError> error(std::string what) const;

  bool at(std::string_view word) const { return s_.substr(pos_).starts_with(word); }

  void skip_ws();

  ParseStatus comment();

  // Optional white space and comment, then a line break or the end of the text.
  ParseStatus end_of_line();

  // Inside arrays: white space, line breaks and comments.
  ParseStatus skip_ws_newlines();

  ParseResult<std::string> simple_key();

  ParseResult<std::vector<std::string>> key();

  TomlNodePtr table_node(TomlNode* parent, TableForm form);

  static TomlNode* add(TomlNode* table, const std::string& key, TomlNodePtr node);

  ParseStatus header(std::size_t line_begin);

  // "keys = value" into `table`; the dotted tables it opens are written in the current section
  // or, inside an inline table, in `owner`. Answers the leaf.
  ParseResult<TomlNode*> key_value(TomlNode* table, TomlNode* owner, int depth);

  ParseResult<TomlNodePtr> value(int depth);

  ParseStatus array(TomlNode& node, int depth);

  ParseStatus inline_table(TomlNode& node, int depth);

  ParseResult<std::uint32_t> hex_code(int digits);

  ParseStatus escape(std::string& out);

  static bool bad_control(unsigned char c) { return (c < 0x20 && c != '\t') || c == 0x7F; }

  ParseResult<std::string> basic_string();

  ParseResult<std::string> literal_string();

  // A line break inside a multi-line string: LF or CR LF.
  bool newline(std::string* out);

  // At a run of the closing quote: answers true when the string ends here (the run's extra
  // one or two quotes belong to the text).
  ParseResult<bool> closing(char quote, std::string& out);

  ParseResult<std::string> multiline_basic();

  ParseResult<std::string> multiline_literal();

  // Numbers, special floats and date-times.
  ParseStatus scalar(TomlNode& node);

  bool fixed_digits(std::size_t n, int& out);

  bool expect(char c);

  bool time();

  // A date-time, date or time at pos_; false (pos_ anywhere) when the text is none of these.
  bool datetime(TomlNode& node);

  std::string_view s_;
  std::vector<std::unique_ptr<TomlSection>>& sections_;
  TomlArena& arena_;
  TomlNode* current_ = nullptr;
  TomlSection* section_ = nullptr;  // the section being read, at sections_[index_]
  std::size_t index_ = 0;
  std::size_t base_ = 0;   // its start: spans count from here
  std::size_t limit_ = 0;  // where reading stops
  bool region_ = false;    // one section's body, not the whole text
  std::size_t pos_ = 0;
};

}  // namespace rz::config::toml
