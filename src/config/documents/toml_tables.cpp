// TOML keys and tables: bare, quoted and dotted keys, table and array-of-tables headers, key/value
// lines, arrays and inline tables.
#include "config/documents/toml_parser.h"

#include "core/text.h"

namespace rz::config::toml {

ParseResult<std::string> Parser::simple_key() {
  if (pos_ >= s_.size()) return error("missing key");
  if (s_[pos_] == '"') {
    // Tested first because basic_string() would take the first two of the three quotes as an empty
    // key.
    if (at("\"\"\"")) return error("multi-line string as key");
    return basic_string();
  }
  if (s_[pos_] == '\'') {
    if (at("'''")) return error("multi-line string as key");
    return literal_string();
  }
  std::size_t start = pos_;
  while (pos_ < s_.size() && is_bare(s_[pos_])) ++pos_;
  // A bare key needs at least one character, while the quoted key "" is accepted above.
  if (pos_ == start) return error("missing key");
  return std::string(s_.substr(start, pos_ - start));
}

// Splits at dots outside quotes, with blanks allowed around them: a . "b.c" gives the two keys a
// and b.c.
ParseResult<std::vector<std::string>> Parser::key() {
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
      // Blanks not followed by a dot are given back, so pos_ ends right after the last key.
      pos_ = save;
      break;
    }
  }
  return keys;
}

TomlNodePtr Parser::table_node(TomlNode* parent, TableForm form) {
  TomlNodePtr node = make_toml_node(arena_);
  node->kind = TomlKind::Table;
  node->form = form;
  node->parent = parent;
  return node;
}

TomlNode* Parser::add(TomlNode* table, const std::string& key, TomlNodePtr node) {
  return table->add(key, std::move(node));
}

// Handles a [table] or [[array]] line. It finds or creates the table from the root, closes the
// section before it and makes the new one current, so that the lines that follow land in target.
ParseStatus Parser::header(std::size_t line_begin) {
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
  // Walks all keys but the last. For [a.b.c], missing a and b are created as Implicit, which lets
  // a later [a] still define them.
  for (std::size_t i = 0; i + 1 < keys.size(); ++i) {
    TomlNode* child = table->get(keys[i]);
    if (child == nullptr) {
      child = add(table, keys[i], table_node(table, TableForm::Implicit));
    } else if (child->kind == TomlKind::ArrayOfTables && !child->static_array) {
      if (region_) return error("an array of tables in a section read on its own");
      // A path through an array of tables means its latest element: after two [[fruit]] headers,
      // [fruit.size] belongs to the second. back() has an element to return because a list gets
      // its first one in the same call that creates it.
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
      // [a.b] followed by [a] is valid once: the implicit table becomes a Header here, so another
      // [a] takes the error branch. A table made by dotted keys can't be reopened by a header
      // either.
      child->form = TableForm::Header;
      target = child;
    } else {
      return error("table defined twice");
    }
  }
  // section_ is still the previous section here, so its end must be set before at_section() moves
  // on. The new section runs to limit_ until a later header cuts it short in the same way.
  section_->end = line_begin;
  auto section = std::make_unique<TomlSection>(TomlSection{line_begin, pos_, limit_, target});
  // sections_ holds owning pointers, so this raw pointer and the home pointers in the values stay
  // valid when the vector grows or shifts.
  target->section = section.get();
  sections_.insert(sections_.begin() + static_cast<std::ptrdiff_t>(index_) + 1, std::move(section));
  at_section(index_ + 1);
  current_ = target;
  return ok();
}

// Reads one "key = value" into table. owner is the inline table being read, or null for a line of
// a section; it decides what new dotted tables and the leaf are tied to.
ParseResult<TomlNode*> Parser::key_value(TomlNode* table, TomlNode* owner, int depth) {
  std::vector<std::string> keys = RZ_TRY(key());
  skip_ws();
  if (pos_ >= s_.size() || s_[pos_] != '=') return error("expected '='");
  ++pos_;
  skip_ws();
  // For a.b.c = 1, a and b are created as Dotted with the prefixes {a} and {a, b}. A later a.d = 2
  // reuses a, but a table opened by a header, or an inline table, can't be extended this way.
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
    // inline_table() records a member's range only after this call returns, so the current count
    // is the index this member will get: 0 for the first, when extra may not exist yet.
    leaf->member_index = static_cast<std::uint32_t>(owner->extra ? owner->extra->members.size() : 0);
    // Dotted tables inside the owner are relative to it; the member keeps the written keys.
  }
  return leaf;
}

ParseResult<TomlNodePtr> Parser::value(int depth) {
  // array() and inline_table() pass depth + 1 for what they contain, so this one test bounds the
  // recursion for both.
  if (depth > MAX_DEPTH) return error("nesting too deep");
  if (pos_ >= s_.size()) return error("missing value");
  TomlNodePtr node = make_toml_node(arena_);
  node->home = section_;
  // begin and end enclose the value alone, without the key, the blanks around it or a following
  // comma.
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
  // "true" and "false" are matched as prefixes, so true1 gets this far with '1' left over and is
  // refused here. The same goes for text glued to a closing quote or bracket.
  if (pos_ < s_.size() && is_bare(s_[pos_])) return error("unexpected text after a value");
  return node;
}

ParseStatus Parser::array(TomlNode& node, int depth) {
  node.kind = TomlKind::Array;
  // Marks an array written in brackets, as opposed to the list that [[...]] headers build;
  // header() refuses to add to or walk into a static one.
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
      // The loop then goes back to the test for ']', so a trailing comma as in [1, 2,] is
      // accepted.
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

// Passes node as both table and owner, so dotted keys inside the braces build their tables under
// it. Only blanks are skipped between members, not line ends.
ParseStatus Parser::inline_table(TomlNode& node, int depth) {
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
    // Spans from the first character of the key to the end of the value, at the index that the
    // leaf already carries as member_index.
    node.more().members.push_back({offset(key_begin), offset(pos_)});
    skip_ws();
    if (pos_ < s_.size() && s_[pos_] == ',') {
      ++pos_;
      skip_ws();
      // Goes straight on to another key without looking for '}', so {a = 1,} fails with a missing
      // key.
      continue;
    }
    if (pos_ < s_.size() && s_[pos_] == '}') {
      ++pos_;
      return ok();
    }
    return error("expected ',' or '}'");
  }
}

}  // namespace rz::config::toml
