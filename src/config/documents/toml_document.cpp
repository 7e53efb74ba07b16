#include "config/documents/toml_document.h"

#include <algorithm>

#include <toml++/toml.h>

#include "config/documents/toml_parse.h"

namespace rz::config {
namespace {

bool bare_key(std::string_view key) {
  if (key.empty()) return false;
  for (char c : key) {
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

std::string dotted(const std::vector<std::string>& keys) {
  std::string out;
  for (const std::string& k : keys) {
    if (!out.empty()) out += '.';
    out += toml_key(k);
  }
  return out;
}

bool within(const TomlNode* node, const TomlNode* ancestor) {
  for (; node != nullptr; node = node->parent) {
    if (node == ancestor) return true;
  }
  return false;
}

}  // namespace

std::string toml_quote(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out = "\"";
  for (char c : text) {
    unsigned char u = static_cast<unsigned char>(c);
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        if (u < 0x20 || u == 0x7F) {
          out += "\\u00";
          out += kHex[u >> 4];
          out += kHex[u & 15];
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

std::string toml_key(std::string_view key) { return bare_key(key) ? std::string(key) : toml_quote(key); }

std::string toml_render(const TomlScalar& value) {
  if (const std::string* s = std::get_if<std::string>(&value)) return toml_quote(*s);
  if (const bool* b = std::get_if<bool>(&value)) return *b ? "true" : "false";
  return std::to_string(std::get<std::int64_t>(value));
}

const TomlNode* TomlNode::get(std::string_view key) const {
  auto it = index.find(key);
  return it == index.end() ? nullptr : children[it->second].get();
}

TomlNode* TomlNode::get(std::string_view key) {
  return const_cast<TomlNode*>(static_cast<const TomlNode*>(this)->get(key));
}

TomlDocument::TomlDocument() : root_(std::make_unique<TomlNode>()) {
  root_->kind = TomlKind::Table;
  sections_.push_back(TomlSection{0, 0, 0, root_.get(), {}});
  root_->section = 0;
}
TomlDocument::TomlDocument(TomlDocument&&) noexcept = default;
TomlDocument& TomlDocument::operator=(TomlDocument&&) noexcept = default;
TomlDocument::~TomlDocument() = default;

Result<TomlDocument> TomlDocument::parse(std::string text) {
  TomlDocument doc;
  doc.root_ = std::make_unique<TomlNode>();
  doc.sections_.clear();
  RZ_CHECK(parse_toml_text(text, *doc.root_, doc.sections_));
  try {
    (void)toml::parse(std::string_view(text));
  } catch (const toml::parse_error& e) {
    return fail(std::string("toml++: ") + std::string(e.description()));
  }
  doc.text_ = std::move(text);
  return doc;
}

const TomlNode* TomlDocument::table(const TomlPath& path) const {
  const TomlNode* node = root_.get();
  for (const std::string& key : path) {
    node = node->get(key);
    if (node == nullptr || !node->is_table_like()) return nullptr;
  }
  return node;
}

const TomlNode* TomlDocument::find(const TomlPath& path, std::string_view key) const {
  const TomlNode* t = table(path);
  return t == nullptr ? nullptr : t->get(key);
}

std::string TomlDocument::eol() const {
  std::size_t lf = text_.find('\n');
  if (lf != std::string::npos && lf > 0 && text_[lf - 1] == '\r') return "\r\n";
  return "\n";
}

Status TomlDocument::apply(const std::vector<Splice>& splices) {
  std::string text = text_;
  for (auto it = splices.rbegin(); it != splices.rend(); ++it) text.replace(it->offset, it->length, it->content);
  Result<TomlDocument> again = parse(std::move(text));
  if (!again) return fail("edit produced invalid TOML: " + again.error());
  *this = std::move(*again);
  return ok();
}

// After the last "key = value" line of the section whose keys begin with `prefix`; npos when
// there is none.
std::size_t TomlDocument::after_last_key_value(const TomlSection& section,
                                               const std::vector<std::string>& prefix) const {
  std::size_t found = std::string::npos;
  for (const TomlSection::KeyValue& kv : section.key_values) {
    if (kv.keys.size() > prefix.size() && std::equal(prefix.begin(), prefix.end(), kv.keys.begin())) {
      found = kv.line.end;
    }
  }
  return found;
}

Status TomlDocument::insert(const TomlPath& path, std::string_view key, const std::string& value) {
  const std::string nl = eol();
  // Walk down to the deepest table of the path that exists.
  TomlNode* table = root_.get();
  std::size_t depth = 0;
  for (; depth < path.size(); ++depth) {
    TomlNode* child = table->get(path[depth]);
    if (child == nullptr) break;
    if (!child->is_table_like()) return fail("path through a value");
    table = child;
  }
  std::vector<std::string> rest(path.begin() + static_cast<std::ptrdiff_t>(depth), path.end());
  rest.emplace_back(key);

  // A line at a line boundary (or at the end of a text that lacks its last line break).
  auto line_at = [&](std::size_t pos, const std::string& line, bool blank_after) -> Status {
    std::string content;
    if (pos > 0 && pos == text_.size() && text_[pos - 1] != '\n') content += nl;
    content += line + nl;
    if (blank_after) content += nl;
    return apply({{pos, 0, content}});
  };
  // A member of an inline table.
  auto member_of = [&](TomlNode* owner, const std::vector<std::string>& keys) -> Status {
    std::string member = dotted(keys) + " = " + value;
    if (owner->members.empty()) {
      return apply({{owner->value.begin + 1, owner->value.end - owner->value.begin - 2, " " + member + " "}});
    }
    return apply({{owner->members.back().value_end, 0, ", " + member}});
  };
  // A new [header] section holding the key, at `pos`.
  auto section_at = [&](std::size_t pos, bool before_header) -> Status {
    std::vector<std::string> keys(path.begin(), path.end());
    std::string body = "[" + dotted(keys) + "]" + nl + toml_key(key) + " = " + value + nl;
    if (before_header) return apply({{pos, 0, body + nl}});
    std::string content;
    if (pos > 0 && text_[pos - 1] != '\n') content += nl;
    bool blank_before = pos >= 2 && text_[pos - 1] == '\n' &&
                        (text_[pos - 2] == '\n' || (pos >= 3 && text_[pos - 2] == '\r' && text_[pos - 3] == '\n'));
    if (pos > 0 && !blank_before) content += nl;
    // A blank line between the new section and a header that follows it.
    if (pos < text_.size() && text_[pos] != '\n' && text_[pos] != '\r') body += nl;
    return apply({{pos, 0, content + body}});
  };

  bool inline_place = table->kind == TomlKind::InlineTable ||
                      (table->form == TableForm::Dotted && table->dotted_inline != nullptr);
  if (inline_place) {
    TomlNode* owner = table->kind == TomlKind::InlineTable ? table : table->dotted_inline;
    std::vector<std::string> keys = table->kind == TomlKind::InlineTable ? std::vector<std::string>{}
                                                                          : table->dotted_prefix;
    keys.insert(keys.end(), rest.begin(), rest.end());
    return member_of(owner, keys);
  }

  if (depth < path.size() || table->form == TableForm::Implicit) {
    if (depth == path.size()) {
      // An implicit table gets its header before the first section below it.
      for (const TomlSection& s : sections_) {
        if (s.table != table && within(s.table, table)) return section_at(s.header_begin, true);
      }
    }
    // After the last section below the deepest existing table, or at the end of the text.
    std::size_t pos = text_.size();
    if (table != root_.get()) {
      for (const TomlSection& s : sections_) {
        if (s.table != root_.get() && within(s.table, table)) {
          std::size_t after = after_last_key_value(s, {});
          pos = after == std::string::npos ? s.header_end : after;
        }
      }
    }
    return section_at(pos, false);
  }

  if (table->form == TableForm::Dotted) {
    const TomlSection& s = sections_[static_cast<std::size_t>(table->dotted_section)];
    std::size_t pos = after_last_key_value(s, table->dotted_prefix);
    if (pos == std::string::npos) pos = s.header_end;
    std::vector<std::string> keys = table->dotted_prefix;
    keys.emplace_back(key);
    return line_at(pos, dotted(keys) + " = " + value, false);
  }

  // Root, header tables and elements of arrays of tables.
  const TomlSection& s = sections_[static_cast<std::size_t>(table->section)];
  std::size_t pos = after_last_key_value(s, {});
  std::string line = toml_key(key) + " = " + value;
  if (pos != std::string::npos) return line_at(pos, line, false);
  if (table != root_.get()) return line_at(s.header_end, line, false);
  // A root without keys: ahead of the first header and the comment lines right above it.
  if (sections_.size() < 2) return line_at(text_.size(), line, false);
  pos = sections_[1].header_begin;
  while (pos > s.header_end) {
    std::size_t prev = pos - 1;  // the line break ending the line above
    std::size_t start = prev;
    while (start > 0 && text_[start - 1] != '\n') --start;
    std::size_t first = start;
    while (first < prev && (text_[first] == ' ' || text_[first] == '\t')) ++first;
    if (first >= prev || text_[first] != '#') break;
    pos = start;
  }
  return line_at(pos, line, true);
}

Status TomlDocument::set(const TomlPath& path, std::string_view key, const TomlScalar& value) {
  const TomlNode* node = root_.get();
  for (const std::string& k : path) {
    node = node->get(k);
    if (node == nullptr) break;
    if (!node->is_table_like()) return fail("path through a value");
  }
  const TomlNode* item = node == nullptr ? nullptr : node->get(key);
  if (item == nullptr) return insert(path, key, toml_render(value));
  if (item->kind == TomlKind::Table || item->kind == TomlKind::ArrayOfTables) return fail("key holds a table");
  return apply({{item->value.begin, item->value.end - item->value.begin, toml_render(value)}});
}

Status TomlDocument::remove(const TomlPath& path, std::string_view key) {
  // One line, member or section at a time, the last in the text first, until the key is gone.
  for (std::size_t guard = 0; guard < 100000; ++guard) {
    const TomlNode* t = table(path);
    if (t == nullptr) return ok();
    const TomlNode* item = t->get(key);
    if (item == nullptr) return ok();

    std::size_t best_begin = 0;
    std::vector<Splice> best;
    auto consider = [&](std::size_t begin, std::vector<Splice> splices) {
      if (best.empty() || begin > best_begin) {
        best_begin = begin;
        best = std::move(splices);
      }
    };
    auto visit = [&](auto&& self, const TomlNode* n) -> void {
      if (n->line) {
        consider(n->line->begin, {{n->line->begin, n->line->end - n->line->begin, ""}});
        return;
      }
      if (n->inline_owner != nullptr) {
        const TomlNode* owner = n->inline_owner;
        const auto& m = owner->members;
        std::size_t i = n->member_index;
        if (m.size() == 1) {
          consider(m[0].key_begin, {{owner->value.begin + 1, owner->value.end - owner->value.begin - 2, ""}});
        } else if (i + 1 < m.size()) {
          consider(m[i].key_begin, {{m[i].key_begin, m[i + 1].key_begin - m[i].key_begin, ""}});
        } else {
          consider(m[i].key_begin, {{m[i - 1].value_end, m[i].value_end - m[i - 1].value_end, ""}});
        }
        return;
      }
      if (n->kind == TomlKind::Table && n->section > 0) {
        const TomlSection& s = sections_[static_cast<std::size_t>(n->section)];
        std::size_t end = after_last_key_value(s, {});
        if (end == std::string::npos) end = s.header_end;
        // The blank lines right above the header go with it.
        std::size_t begin = s.header_begin;
        while (begin > 0) {
          std::size_t start = begin - 1;
          while (start > 0 && text_[start - 1] != '\n') --start;
          std::string_view line(text_.data() + start, begin - start);
          if (line.find_first_not_of(" \t\r\n") != std::string_view::npos) break;
          begin = start;
        }
        consider(s.header_begin, {{begin, end - begin, ""}});
      }
      for (const auto& c : n->children) self(self, c.get());
      if (n->kind == TomlKind::ArrayOfTables) {
        for (const auto& e : n->elements) self(self, e.get());
      }
    };
    visit(visit, item);
    if (best.empty()) return fail("nothing to remove");
    RZ_CHECK(apply(best));
  }
  return fail("removal did not end");
}

Status TomlDocument::ensure_table(const TomlPath& parent, std::string_view key) {
  const TomlNode* node = root_.get();
  for (const std::string& k : parent) {
    node = node->get(k);
    if (node == nullptr) return ok();
    if (!node->is_table_like()) return fail("path through a value");
  }
  const TomlNode* item = node->get(key);
  if (item != nullptr) return item->is_table_like() ? ok() : fail("entry is not a table");
  bool inline_place = node->kind == TomlKind::InlineTable ||
                      (node->form == TableForm::Dotted && node->dotted_inline != nullptr);
  if (!inline_place) return ok();
  return insert(parent, key, "{}");
}

}  // namespace rz::config
