// The TOML 1.0 grammar: lines, keys, headers, strings, numbers, date-times, arrays and inline
// tables, building the tables of toml_document.h with the spans the editor needs.
#include "config/documents/toml_parse.h"

#include <cmath>
#include <cstdlib>

#include "core/text.h"

namespace rz::config {
namespace {

constexpr int kMaxDepth = 128;
constexpr std::size_t kMaxNumberLength = 126;

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool is_bare(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || is_digit(c) || c == '_' || c == '-';
}

int days_in_month(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0)) return 29;
  return kDays[month - 1];
}

class Parser {
 public:
  Parser(std::string_view text, std::vector<std::unique_ptr<TomlSection>>& sections, TomlArena& arena)
      : s_(text), sections_(sections), arena_(arena) {}

  Status run(TomlNode& root) {
    if (s_.size() > UINT32_MAX) return fail("text too long");
    if (!is_valid_utf8(s_)) return fail("text is not UTF-8");
    if (s_.starts_with("\xEF\xBB\xBF")) pos_ = 3;
    root.kind = TomlKind::Table;
    root.form = TableForm::Root;
    sections_.push_back(std::make_unique<TomlSection>(TomlSection{0, pos_, s_.size(), &root}));
    root.section = sections_.back().get();
    current_ = &root;
    at_section(0);
    limit_ = s_.size();
    return lines();
  }

  Status run_section(std::size_t index) {
    TomlSection& section = *sections_[index];
    std::string_view body = s_.substr(section.header_end, section.end - section.header_end);
    if (!is_valid_utf8(body)) return fail("text is not UTF-8");
    region_ = true;
    current_ = section.table;
    at_section(index);
    pos_ = section.header_end;
    limit_ = section.end;
    return lines();
  }

 private:
  std::uint32_t offset(std::size_t at) const { return static_cast<std::uint32_t>(at - base_); }
  TomlSpan span(std::size_t begin, std::size_t end) const { return TomlSpan{offset(begin), offset(end)}; }

  void at_section(std::size_t index) {
    index_ = index;
    section_ = sections_[index].get();
    base_ = section_->header_begin;
  }

  Status lines() {
    while (pos_ < limit_) {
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
        leaf->line = span(line_begin, pos_);
      }
      if (pos_ > limit_) return error("a value runs past the section");
    }
    return ok();
  }

  std::unexpected<std::string> error(std::string what) const {
    return fail(what + " at offset " + std::to_string(pos_));
  }

  bool at(std::string_view word) const { return s_.substr(pos_).starts_with(word); }

  void skip_ws() {
    while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t')) ++pos_;
  }

  Status comment() {
    ++pos_;
    while (pos_ < s_.size() && s_[pos_] != '\n') {
      unsigned char c = static_cast<unsigned char>(s_[pos_]);
      if (c == '\r' && pos_ + 1 < s_.size() && s_[pos_ + 1] == '\n') break;
      if ((c < 0x20 && c != '\t') || c == 0x7F) return error("control character in comment");
      ++pos_;
    }
    return ok();
  }

  // Optional white space and comment, then a line break or the end of the text.
  Status end_of_line() {
    skip_ws();
    if (pos_ < s_.size() && s_[pos_] == '#') RZ_CHECK(comment());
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

  // Inside arrays: white space, line breaks and comments.
  Status skip_ws_newlines() {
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

  Result<std::string> simple_key() {
    if (pos_ >= s_.size()) return error("missing key");
    if (s_[pos_] == '"') {
      if (at("\"\"\"")) return error("multi-line string as key");
      return basic_string();
    }
    if (s_[pos_] == '\'') {
      if (at("'''")) return error("multi-line string as key");
      return literal_string();
    }
    std::size_t start = pos_;
    while (pos_ < s_.size() && is_bare(s_[pos_])) ++pos_;
    if (pos_ == start) return error("missing key");
    return std::string(s_.substr(start, pos_ - start));
  }

  Result<std::vector<std::string>> key() {
    std::vector<std::string> keys;
    keys.push_back(RZ_TRY(simple_key()));
    while (true) {
      std::size_t save = pos_;
      skip_ws();
      if (pos_ < s_.size() && s_[pos_] == '.') {
        ++pos_;
        skip_ws();
        keys.push_back(RZ_TRY(simple_key()));
      } else {
        pos_ = save;
        break;
      }
    }
    return keys;
  }

  TomlNodePtr table_node(TomlNode* parent, TableForm form) {
    TomlNodePtr node = make_toml_node(arena_);
    node->kind = TomlKind::Table;
    node->form = form;
    node->parent = parent;
    return node;
  }

  static TomlNode* add(TomlNode* table, const std::string& key, TomlNodePtr node) {
    return table->add(key, std::move(node));
  }

  Status header(std::size_t line_begin) {
    bool array = at("[[");
    // A section alone can't tell which element of an array of tables comes last.
    if (region_ && array) return error("an array of tables in a section read on its own");
    pos_ += array ? 2 : 1;
    skip_ws();
    std::vector<std::string> keys = RZ_TRY(key());
    skip_ws();
    if (array ? !at("]]") : !at("]")) return error("unterminated header");
    pos_ += array ? 2 : 1;
    RZ_CHECK(end_of_line());

    TomlNode* table = sections_.front()->table;
    for (std::size_t i = 0; i + 1 < keys.size(); ++i) {
      TomlNode* child = table->get(keys[i]);
      if (child == nullptr) {
        child = add(table, keys[i], table_node(table, TableForm::Implicit));
      } else if (child->kind == TomlKind::ArrayOfTables && !child->static_array) {
        if (region_) return error("an array of tables in a section read on its own");
        child = child->elements.back().get();
      } else if (child->kind != TomlKind::Table) {
        return error("header through a value");
      }
      table = child;
    }
    TomlNode* child = table->get(keys.back());
    TomlNode* target = nullptr;
    if (array) {
      if (child == nullptr) {
        TomlNodePtr list = make_toml_node(arena_);
        list->kind = TomlKind::ArrayOfTables;
        child = add(table, keys.back(), std::move(list));
      } else if (child->kind != TomlKind::ArrayOfTables || child->static_array) {
        return error("array of tables redefines a key");
      }
      child->elements.push_back(table_node(child, TableForm::Header));
      target = child->elements.back().get();
    } else {
      if (child == nullptr) {
        target = add(table, keys.back(), table_node(table, TableForm::Header));
      } else if (child->kind == TomlKind::Table && child->form == TableForm::Implicit) {
        child->form = TableForm::Header;
        target = child;
      } else {
        return error("table defined twice");
      }
    }
    section_->end = line_begin;
    auto section = std::make_unique<TomlSection>(TomlSection{line_begin, pos_, limit_, target});
    target->section = section.get();
    sections_.insert(sections_.begin() + static_cast<std::ptrdiff_t>(index_) + 1, std::move(section));
    at_section(index_ + 1);
    current_ = target;
    return ok();
  }

  // "keys = value" into `table`; the dotted tables it opens are written in the current section
  // or, inside an inline table, in `owner`. Answers the leaf.
  Result<TomlNode*> key_value(TomlNode* table, TomlNode* owner, int depth) {
    std::vector<std::string> keys = RZ_TRY(key());
    skip_ws();
    if (pos_ >= s_.size() || s_[pos_] != '=') return error("expected '='");
    ++pos_;
    skip_ws();
    for (std::size_t i = 0; i + 1 < keys.size(); ++i) {
      TomlNode* child = table->get(keys[i]);
      if (child == nullptr) {
        auto dotted = table_node(table, TableForm::Dotted);
        TomlNode::Extra& extra = dotted->more();
        if (owner != nullptr) {
          extra.dotted_inline = owner;
        } else {
          extra.dotted_section = section_;
        }
        // Keys from the section's table (or the inline table) down to this one.
        extra.dotted_prefix.assign(keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(i) + 1);
        child = add(table, keys[i], std::move(dotted));
      } else if (child->kind != TomlKind::Table || child->form != TableForm::Dotted) {
        return error("dotted key extends a defined value or table");
      }
      table = child;
    }
    if (table->get(keys.back()) != nullptr) return error("key defined twice");
    TomlNodePtr node = RZ_TRY(value(depth));
    TomlNode* leaf = add(table, keys.back(), std::move(node));
    if (owner != nullptr) {
      leaf->inline_owner = owner;
      leaf->member_index = static_cast<std::uint32_t>(owner->extra ? owner->extra->members.size() : 0);
      // Dotted tables inside the owner are relative to it; the member keeps the written keys.
    }
    return leaf;
  }

  Result<TomlNodePtr> value(int depth) {
    if (depth > kMaxDepth) return error("nesting too deep");
    if (pos_ >= s_.size()) return error("missing value");
    TomlNodePtr node = make_toml_node(arena_);
    node->home = section_;
    node->value.begin = offset(pos_);
    char c = s_[pos_];
    if (c == '"') {
      node->kind = TomlKind::String;
      node->text = at("\"\"\"") ? RZ_TRY(multiline_basic()) : RZ_TRY(basic_string());
    } else if (c == '\'') {
      node->kind = TomlKind::String;
      node->text = at("'''") ? RZ_TRY(multiline_literal()) : RZ_TRY(literal_string());
    } else if (at("true")) {
      node->kind = TomlKind::Boolean;
      node->boolean = true;
      pos_ += 4;
    } else if (at("false")) {
      node->kind = TomlKind::Boolean;
      node->boolean = false;
      pos_ += 5;
    } else if (c == '[') {
      RZ_CHECK(array(*node, depth));
    } else if (c == '{') {
      RZ_CHECK(inline_table(*node, depth));
    } else {
      RZ_CHECK(scalar(*node));
    }
    node->value.end = offset(pos_);
    if (pos_ < s_.size() && is_bare(s_[pos_])) return error("unexpected text after a value");
    return node;
  }

  Status array(TomlNode& node, int depth) {
    node.kind = TomlKind::Array;
    node.static_array = true;
    ++pos_;
    while (true) {
      RZ_CHECK(skip_ws_newlines());
      if (pos_ >= s_.size()) return error("unterminated array");
      if (s_[pos_] == ']') break;
      TomlNodePtr element = RZ_TRY(value(depth + 1));
      element->parent = &node;
      node.elements.push_back(std::move(element));
      RZ_CHECK(skip_ws_newlines());
      if (pos_ < s_.size() && s_[pos_] == ',') {
        ++pos_;
      } else if (pos_ < s_.size() && s_[pos_] == ']') {
        break;
      } else {
        return error("expected ',' or ']'");
      }
    }
    ++pos_;
    return ok();
  }

  Status inline_table(TomlNode& node, int depth) {
    node.kind = TomlKind::InlineTable;
    ++pos_;
    skip_ws();
    if (pos_ < s_.size() && s_[pos_] == '}') {
      ++pos_;
      return ok();
    }
    while (true) {
      std::size_t key_begin = pos_;
      RZ_TRY(key_value(&node, &node, depth + 1));
      node.more().members.push_back({offset(key_begin), offset(pos_)});
      skip_ws();
      if (pos_ < s_.size() && s_[pos_] == ',') {
        ++pos_;
        skip_ws();
        continue;
      }
      if (pos_ < s_.size() && s_[pos_] == '}') {
        ++pos_;
        return ok();
      }
      return error("expected ',' or '}'");
    }
  }

  Result<std::uint32_t> hex_code(int digits) {
    if (pos_ + static_cast<std::size_t>(digits) > s_.size()) return error("short unicode escape");
    std::uint32_t v = 0;
    for (int i = 0; i < digits; ++i) {
      char h = s_[pos_ + static_cast<std::size_t>(i)];
      if (!is_hex(h)) return error("bad unicode escape");
      v = v * 16 + static_cast<std::uint32_t>(h <= '9' ? h - '0' : (h | 0x20) - 'a' + 10);
    }
    pos_ += static_cast<std::size_t>(digits);
    if (v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return error("escape is not a scalar value");
    return v;
  }

  Status escape(std::string& out) {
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
      default: --pos_; return error("bad escape");
    }
  }

  static bool bad_control(unsigned char c) { return (c < 0x20 && c != '\t') || c == 0x7F; }

  Result<std::string> basic_string() {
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

  Result<std::string> literal_string() {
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

  // A line break inside a multi-line string: LF or CR LF.
  bool newline(std::string* out) {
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

  // At a run of the closing quote: answers true when the string ends here (the run's extra
  // one or two quotes belong to the text).
  Result<bool> closing(char quote, std::string& out) {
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

  Result<std::string> multiline_basic() {
    pos_ += 3;
    std::string out;
    newline(nullptr);
    while (true) {
      if (pos_ >= s_.size()) return error("unterminated string");
      unsigned char c = static_cast<unsigned char>(s_[pos_]);
      if (c == '"') {
        if (RZ_TRY(closing('"', out))) return out;
      } else if (c == '\\') {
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

  Result<std::string> multiline_literal() {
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

  // Numbers, special floats and date-times.
  Status scalar(TomlNode& node) {
    std::size_t start = pos_;
    if (datetime(node)) return ok();
    pos_ = start;
    std::size_t end = pos_;
    while (end < s_.size() && (is_bare(s_[end]) || s_[end] == '+' || s_[end] == '.')) ++end;
    std::string_view tok = s_.substr(start, end - start);
    if (tok.empty()) return error("missing value");
    // Tools that read config.toml refuse longer numbers; so does this reader.
    if (tok.size() > kMaxNumberLength) return error("number too long");
    std::string_view body = tok;
    bool negative = false;
    bool signed_ = false;
    if (body[0] == '+' || body[0] == '-') {
      negative = body[0] == '-';
      signed_ = true;
      body.remove_prefix(1);
    }
    if (body == "inf" || body == "nan") {
      node.kind = TomlKind::Float;
      node.number = body == "inf" ? HUGE_VAL : std::nan("");
      if (negative) node.number = -node.number;
      pos_ = end;
      return ok();
    }
    // Digits with single underscores between them.
    auto digits = [](std::string_view d, auto&& ok_digit) {
      if (d.empty() || d.front() == '_' || d.back() == '_') return false;
      for (std::size_t i = 0; i < d.size(); ++i) {
        if (d[i] == '_') {
          if (d[i + 1] == '_') return false;
        } else if (!ok_digit(d[i])) {
          return false;
        }
      }
      return true;
    };
    auto strip = [](std::string_view d) {
      std::string out;
      for (char ch : d) {
        if (ch != '_') out += ch;
      }
      return out;
    };
    if (body.size() > 2 && body[0] == '0' && (body[1] == 'x' || body[1] == 'o' || body[1] == 'b')) {
      if (signed_) return error("signed prefixed integer");
      int base = body[1] == 'x' ? 16 : body[1] == 'o' ? 8 : 2;
      auto ok_digit = [base](char ch) {
        if (base == 16) return is_hex(ch);
        if (base == 8) return ch >= '0' && ch <= '7';
        return ch == '0' || ch == '1';
      };
      if (!digits(body.substr(2), ok_digit)) return error("bad integer");
      std::string d = strip(body.substr(2));
      errno = 0;
      unsigned long long v = std::strtoull(d.c_str(), nullptr, base);
      if (errno == ERANGE || v > static_cast<unsigned long long>(INT64_MAX)) return error("integer out of range");
      node.kind = TomlKind::Integer;
      node.integer = static_cast<std::int64_t>(v);
      pos_ = end;
      return ok();
    }
    // Decimal: integer part, then fraction and exponent for a float.
    std::size_t i = 0;
    while (i < body.size() && (is_digit(body[i]) || body[i] == '_')) ++i;
    std::string_view int_part = body.substr(0, i);
    if (!digits(int_part, is_digit)) return error("bad number");
    if (int_part.size() > 1 && int_part[0] == '0') return error("leading zero");
    std::string_view rest = body.substr(i);
    if (rest.empty()) {
      std::string d = (negative ? "-" : "") + strip(int_part);
      errno = 0;
      long long v = std::strtoll(d.c_str(), nullptr, 10);
      if (errno == ERANGE) return error("integer out of range");
      node.kind = TomlKind::Integer;
      node.integer = v;
      pos_ = end;
      return ok();
    }
    std::size_t j = 0;
    if (rest[0] == '.') {
      j = 1;
      while (j < rest.size() && (is_digit(rest[j]) || rest[j] == '_')) ++j;
      if (!digits(rest.substr(1, j - 1), is_digit)) return error("bad fraction");
    }
    if (j < rest.size() && (rest[j] == 'e' || rest[j] == 'E')) {
      ++j;
      if (j < rest.size() && (rest[j] == '+' || rest[j] == '-')) ++j;
      std::size_t k = j;
      while (k < rest.size() && (is_digit(rest[k]) || rest[k] == '_')) ++k;
      if (!digits(rest.substr(j, k - j), is_digit)) return error("bad exponent");
      j = k;
    }
    if (j != rest.size() || j == 0) return error("bad number");
    node.kind = TomlKind::Float;
    std::optional<double> number = parse_decimal(strip(tok));
    // A finite number beyond the range of a double is no value a reader can hold.
    if (!number || std::isinf(*number)) return error("float out of range");
    node.number = *number;
    pos_ = end;
    return ok();
  }

  bool fixed_digits(std::size_t n, int& out) {
    if (pos_ + n > s_.size()) return false;
    out = 0;
    for (std::size_t i = 0; i < n; ++i) {
      if (!is_digit(s_[pos_ + i])) return false;
      out = out * 10 + (s_[pos_ + i] - '0');
    }
    pos_ += n;
    return true;
  }

  bool expect(char c) {
    if (pos_ < s_.size() && s_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }

  bool time() {
    int h, m, sec;
    if (!fixed_digits(2, h) || !expect(':') || !fixed_digits(2, m) || !expect(':') || !fixed_digits(2, sec)) {
      return false;
    }
    if (h > 23 || m > 59 || sec > 60) return false;
    if (expect('.')) {
      std::size_t start = pos_;
      while (pos_ < s_.size() && is_digit(s_[pos_])) ++pos_;
      if (pos_ == start) return false;
    }
    return true;
  }

  // A date-time, date or time at pos_; false (pos_ anywhere) when the text is none of these.
  bool datetime(TomlNode& node) {
    std::size_t start = pos_;
    int y, mo, d;
    if (fixed_digits(4, y) && expect('-')) {
      if (!fixed_digits(2, mo) || !expect('-') || !fixed_digits(2, d)) return false;
      if (mo < 1 || mo > 12 || d < 1 || d > days_in_month(y, mo)) return false;
      node.kind = TomlKind::LocalDate;
      std::size_t date_end = pos_;
      if (pos_ < s_.size() && (s_[pos_] == 'T' || s_[pos_] == 't' ||
                               (s_[pos_] == ' ' && pos_ + 1 < s_.size() && is_digit(s_[pos_ + 1])))) {
        ++pos_;
        if (!time()) {
          if (s_[date_end] != ' ') return false;
          pos_ = date_end;
        } else {
          node.kind = TomlKind::LocalDateTime;
          if (expect('Z') || expect('z')) {
            node.kind = TomlKind::OffsetDateTime;
          } else if (pos_ < s_.size() && (s_[pos_] == '+' || s_[pos_] == '-')) {
            ++pos_;
            int oh, om;
            if (!fixed_digits(2, oh) || !expect(':') || !fixed_digits(2, om) || oh > 23 || om > 59) return false;
            node.kind = TomlKind::OffsetDateTime;
          }
        }
      }
      node.text = std::string(s_.substr(start, pos_ - start));
      return true;
    }
    pos_ = start;
    if (pos_ + 2 < s_.size() && is_digit(s_[pos_]) && is_digit(s_[pos_ + 1]) && s_[pos_ + 2] == ':') {
      if (!time()) return false;
      node.kind = TomlKind::LocalTime;
      node.text = std::string(s_.substr(start, pos_ - start));
      return true;
    }
    return false;
  }

  std::string_view s_;
  std::vector<std::unique_ptr<TomlSection>>& sections_;
  TomlArena& arena_;
  TomlNode* current_ = nullptr;
  TomlSection* section_ = nullptr;  // the section being read, at sections_[index_]
  std::size_t index_ = 0;
  std::size_t base_ = 0;            // its start: spans count from here
  std::size_t limit_ = 0;           // where reading stops
  bool region_ = false;             // one section's body, not the whole text
  std::size_t pos_ = 0;
};

}  // namespace

Status parse_toml_text(std::string_view text, TomlNode& root, std::vector<std::unique_ptr<TomlSection>>& sections,
                       TomlArena& arena) {
  return Parser(text, sections, arena).run(root);
}

Status parse_toml_section(std::string_view text, std::vector<std::unique_ptr<TomlSection>>& sections,
                          std::size_t index, TomlArena& arena) {
  return Parser(text, sections, arena).run_section(index);
}

}  // namespace rz::config
