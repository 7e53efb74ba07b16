#include "config/documents/toml_document.h"

#include <algorithm>

#include "config/documents/toml_parse.h"
#include "core/text.h"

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
  std::string out;
  append_quoted(out, text, QuoteEscapes::Toml);
  return out;
}

std::string toml_key(std::string_view key) { return bare_key(key) ? std::string(key) : toml_quote(key); }

std::string toml_render(const TomlScalar& value) {
  if (const std::string* s = std::get_if<std::string>(&value)) return toml_quote(*s);
  if (const bool* b = std::get_if<bool>(&value)) return *b ? "true" : "false";
  return std::to_string(std::get<std::int64_t>(value));
}

namespace {

constexpr std::size_t LINEAR_LOOKUP_LIMIT = 8;  // tables with more entries get a hash index

std::size_t hash_key(std::string_view key) { return std::hash<std::string_view>{}(key); }

}  // namespace

const TomlNode* TomlNode::get(std::string_view key) const {
  if (extra && !extra->slots.empty()) {
    const std::vector<std::uint32_t>& slots = extra->slots;
    const std::size_t mask = slots.size() - 1;
    for (std::size_t i = hash_key(key) & mask;; i = (i + 1) & mask) {
      if (slots[i] == 0) return nullptr;
      if (keys[slots[i] - 1] == key) return children[slots[i] - 1].get();
    }
  }
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (keys[i] == key) return children[i].get();
  }
  return nullptr;
}

TomlNode* TomlNode::get(std::string_view key) {
  return const_cast<TomlNode*>(static_cast<const TomlNode*>(this)->get(key));
}

TomlNode* TomlNode::add(std::string key, TomlNodePtr node) {
  node->parent = this;
  keys.push_back(std::move(key));
  children.push_back(std::move(node));
  if (keys.size() > LINEAR_LOOKUP_LIMIT) {
    std::vector<std::uint32_t>* slots = extra ? &extra->slots : nullptr;
    if (slots == nullptr || slots->empty() || keys.size() * 2 > slots->size()) {
      rebuild_index();
    } else {
      const std::size_t mask = slots->size() - 1;
      std::size_t i = hash_key(keys.back()) & mask;
      while ((*slots)[i] != 0) i = (i + 1) & mask;
      (*slots)[i] = static_cast<std::uint32_t>(keys.size());
    }
  }
  return children.back().get();
}

void TomlNode::rebuild_index() {
  if (keys.size() <= LINEAR_LOOKUP_LIMIT) {
    if (extra) extra->slots.clear();
    return;
  }
  std::size_t size = 32;
  while (size < keys.size() * 2) size *= 2;
  std::vector<std::uint32_t>& slots = more().slots;
  slots.assign(size, 0);
  const std::size_t mask = size - 1;
  for (std::size_t pos = 0; pos < keys.size(); ++pos) {
    std::size_t i = hash_key(keys[pos]) & mask;
    while (slots[i] != 0) i = (i + 1) & mask;
    slots[i] = static_cast<std::uint32_t>(pos + 1);
  }
}

TomlArena::~TomlArena() {
  for (void* block : blocks_) ::operator delete(block);
}

void* TomlArena::allocate(std::size_t size) {
  size = (size + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) * alignof(std::max_align_t);
  if (used_ + size > ARENA_BLOCK_BYTES) {
    blocks_.push_back(::operator new(ARENA_BLOCK_BYTES));
    used_ = 0;
  }
  void* at = static_cast<char*>(blocks_.back()) + used_;
  used_ += size;
  return at;
}

TomlDocument::TomlDocument() { reset_tree(); }

void TomlDocument::reset_tree() {
  root_.reset();
  sections_.clear();
  arena_ = std::make_unique<TomlArena>();
  root_ = make_toml_node(*arena_);
  root_->kind = TomlKind::Table;
  sections_.push_back(std::make_unique<TomlSection>(TomlSection{0, 0, 0, root_.get()}));
  root_->section = sections_.front().get();
}
TomlDocument::TomlDocument(TomlDocument&&) noexcept = default;
TomlDocument& TomlDocument::operator=(TomlDocument&& other) noexcept {
  if (this == &other) return *this;
  // The nodes go before the arena that holds them.
  root_.reset();
  sections_.clear();
  text_ = std::move(other.text_);
  arena_ = std::move(other.arena_);
  root_ = std::move(other.root_);
  sections_ = std::move(other.sections_);
  full_parses_ = other.full_parses_;
  return *this;
}
TomlDocument::~TomlDocument() = default;

ParseResult<TomlDocument> TomlDocument::parse(std::string text) {
  TomlDocument doc;
  doc.text_ = std::move(text);
  RZ_CHECK(doc.parse_whole());
  return doc;
}

ParseStatus TomlDocument::parse_whole() {
  // The old tree (and its arena) goes first, so that two trees of a large text are never held
  // at once.
  root_.reset();
  sections_.clear();
  arena_ = std::make_unique<TomlArena>();
  TomlNodePtr root = make_toml_node(*arena_);
  std::vector<std::unique_ptr<TomlSection>> sections;
  ++full_parses_;
  ParseStatus parsed = parse_toml_text(text_, *root, sections, *arena_);
  if (!parsed) {
    root.reset();
    sections.clear();
    reset_tree();
    return parsed;
  }
  root_ = std::move(root);
  sections_ = std::move(sections);
  return ok();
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

ParseStatus TomlDocument::apply(const std::vector<Splice>& splices) {
  // What each splice replaced, to put the text back when the edit turns out to be no TOML.
  std::vector<std::string> replaced;
  replaced.reserve(splices.size());
  for (const Splice& splice : splices) replaced.push_back(text_.substr(splice.offset, splice.length));
  apply_splices(text_, splices);
  if (apply_in_section(splices)) return ok();

  ParseStatus whole = parse_whole();
  if (whole) return ok();
  // Undo: the splices' new places are their old offsets moved by the splices before them.
  std::ptrdiff_t moved = 0;
  std::vector<std::size_t> places;
  for (const Splice& splice : splices) {
    places.push_back(static_cast<std::size_t>(static_cast<std::ptrdiff_t>(splice.offset) + moved));
    moved += splice.growth();
  }
  for (std::size_t i = splices.size(); i-- > 0;) text_.replace(places[i], splices[i].content.size(), replaced[i]);
  (void)parse_whole();  // the text it was before, which parsed
  return parse_failure("edit produced invalid TOML: " + whole.error().what, whole.error().at);
}

namespace {

// Whether a table made by dotted keys of a section holds tables that headers elsewhere made.
bool holds_header_tables(const TomlNode& node) {
  for (const auto& child : node.children) {
    if (child->kind == TomlKind::ArrayOfTables && !child->static_array) return true;
    if (child->kind == TomlKind::Table && child->form != TableForm::Dotted) return true;
    if (child->kind == TomlKind::Table && holds_header_tables(*child)) return true;
  }
  return false;
}

// An entry of a section's table that the section's own lines wrote.
bool written_by(const TomlNode& child, const TomlSection* section) {
  return (child.home == section && child.line) || child.dotted_section() == section;
}

}  // namespace

bool TomlDocument::apply_in_section(const std::vector<Splice>& splices) {
  if (splices.empty()) return true;
  const std::size_t first = splices.front().offset;
  const std::size_t last = splices.back().offset + splices.back().length;
  // The section whose body holds the splices; an insertion right at a header belongs to the
  // body above it.
  auto after = std::upper_bound(sections_.begin(), sections_.end(), first,
                                [](std::size_t offset, const auto& s) { return offset < s->header_begin; });
  std::size_t index = static_cast<std::size_t>(after - sections_.begin()) - 1;
  if (first < sections_[index]->header_end) {
    if (!(first == sections_[index]->header_begin && last == first && index > 0)) return false;
    --index;
  }
  TomlSection& section = *sections_[index];
  if (first < section.header_end || last > section.end) return false;
  // A header line without its line break (the last line of the text) would take a break
  // inserted after it into itself.
  if (index > 0 && text_[section.header_end - 1] != '\n') return false;
  TomlNode& table = *section.table;
  for (const auto& child : table.children) {
    if (written_by(*child, &section) && child->form == TableForm::Dotted && holds_header_tables(*child)) return false;
  }

  std::ptrdiff_t delta = 0;
  for (const Splice& splice : splices) delta += splice.growth();
  auto move = [delta](std::size_t& offset) {
    offset = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(offset) + delta);
  };
  for (std::size_t i = index + 1; i < sections_.size(); ++i) {
    move(sections_[i]->header_begin);
    move(sections_[i]->header_end);
    move(sections_[i]->end);
  }
  move(section.end);
  table.drop_children([&](const TomlNode& child) { return written_by(child, &section); });
  return parse_toml_section(text_, sections_, index, *arena_).has_value();
}

// After the last "key = value" line of the section whose keys begin with `prefix`; npos when
// there is none.
std::size_t TomlDocument::after_last_key_value(const TomlSection& section,
                                               const std::vector<std::string>& prefix) const {
  // The lines are those of the leaves below the table the prefix names, that the section's
  // own lines made (directly or through its dotted tables).
  const TomlNode* table = section.table;
  for (const std::string& key : prefix) {
    table = table->get(key);
    if (table == nullptr || table->dotted_section() != &section) return std::string::npos;
  }
  std::optional<std::uint32_t> last;
  auto visit = [&](auto&& self, const TomlNode& node) -> void {
    for (const auto& child : node.children) {
      if (child->home == &section && child->line) {
        if (!last || child->line->end > *last) last = child->line->end;
      } else if (child->dotted_section() == &section) {
        self(self, *child);
      }
    }
  };
  visit(visit, *table);
  return last ? section.header_begin + *last : std::string::npos;
}

namespace {

// The text of a line inserted at a line boundary `pos` (or at the end of a text that lacks its
// last line break).
std::string inserted_line(std::string_view text, std::size_t pos, const std::string& line, bool blank_after,
                          const std::string& nl) {
  std::string content;
  if (pos > 0 && pos == text.size() && text[pos - 1] != '\n') content += nl;
  content += line + nl;
  if (blank_after) content += nl;
  return content;
}

// The text of a new section `body` inserted at `pos`: ahead of a header, or after what is there
// with one blank line around it.
std::string inserted_section(std::string_view text, std::size_t pos, bool before_header, std::string body,
                             const std::string& nl) {
  if (before_header) return body + nl;
  std::string content;
  if (pos > 0 && text[pos - 1] != '\n') content += nl;
  bool blank_before = pos >= 2 && text[pos - 1] == '\n' &&
                      (text[pos - 2] == '\n' || (pos >= 3 && text[pos - 2] == '\r' && text[pos - 3] == '\n'));
  if (pos > 0 && !blank_before) content += nl;
  // A blank line between the new section and a header that follows it.
  if (pos < text.size() && text[pos] != '\n' && text[pos] != '\r') body += nl;
  return content + body;
}

// The splice adding `member` to an inline table: in place of the blank between its braces when
// it is empty, else after its last member.
Splice inline_member(const TomlNode& owner, const std::string& member) {
  const std::size_t base = toml_base(owner);
  if (!owner.extra || owner.extra->members.empty())
    return {base + owner.value.begin + 1, owner.value.end - owner.value.begin - 2, " " + member + " "};
  return {base + owner.extra->members.back().value_end, 0, ", " + member};
}

// Moves `pos` (a line start) up over the comment lines right above it, no further than `floor`.
std::size_t above_comment_lines(std::string_view text, std::size_t pos, std::size_t floor) {
  while (pos > floor) {
    std::size_t prev = pos - 1;  // the line break ending the line above
    std::size_t start = prev;
    while (start > 0 && text[start - 1] != '\n') --start;
    std::size_t first = start;
    while (first < prev && (text[first] == ' ' || text[first] == '\t')) ++first;
    if (first >= prev || text[first] != '#') break;
    pos = start;
  }
  return pos;
}

// From the line start `pos`, past the lines that hold nothing but white space.
std::size_t after_blank_lines(std::string_view text, std::size_t pos) {
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    std::size_t stop = end == std::string_view::npos ? text.size() : end;
    if (text.substr(pos, stop - pos).find_first_not_of(" \t\r") != std::string_view::npos) break;
    pos = end == std::string_view::npos ? text.size() : end + 1;
  }
  return pos;
}

// From the line start `pos`, back over the lines above it that hold nothing but white space.
std::size_t before_blank_lines(std::string_view text, std::size_t pos) {
  while (pos > 0) {
    std::size_t start = pos - 1;
    while (start > 0 && text[start - 1] != '\n') --start;
    if (text.substr(start, pos - start).find_first_not_of(" \t\r\n") != std::string_view::npos) break;
    pos = start;
  }
  return pos;
}

}  // namespace

ParseStatus TomlDocument::insert(const TomlPath& path, std::string_view key, const std::string& value) {
  const std::string nl = eol();
  // Walk down to the deepest table of the path that exists.
  TomlNode* table = root_.get();
  std::size_t depth = 0;
  for (; depth < path.size(); ++depth) {
    TomlNode* child = table->get(path[depth]);
    if (child == nullptr) break;
    if (!child->is_table_like()) return parse_failure("path through a value");
    table = child;
  }
  std::vector<std::string> rest(path.begin() + static_cast<std::ptrdiff_t>(depth), path.end());
  rest.emplace_back(key);

  // A line at a line boundary (or at the end of a text that lacks its last line break).
  auto line_at = [&](std::size_t pos, const std::string& line, bool blank_after) -> ParseStatus {
    return apply({{pos, 0, inserted_line(text_, pos, line, blank_after, nl)}});
  };
  // A new [header] section holding the key, at `pos`.
  auto section_at = [&](std::size_t pos, bool before_header) -> ParseStatus {
    std::vector<std::string> keys(path.begin(), path.end());
    std::string body = "[" + dotted(keys) + "]" + nl + toml_key(key) + " = " + value + nl;
    return apply({{pos, 0, inserted_section(text_, pos, before_header, std::move(body), nl)}});
  };

  bool inline_place =
      table->kind == TomlKind::InlineTable || (table->form == TableForm::Dotted && table->dotted_inline() != nullptr);
  if (inline_place) {
    TomlNode* owner = table->kind == TomlKind::InlineTable ? table : table->dotted_inline();
    std::vector<std::string> keys =
        table->kind == TomlKind::InlineTable ? std::vector<std::string>{} : table->extra->dotted_prefix;
    keys.insert(keys.end(), rest.begin(), rest.end());
    return apply({inline_member(*owner, dotted(keys) + " = " + value)});
  }

  if (depth < path.size() || table->form == TableForm::Implicit) {
    if (depth == path.size()) {
      // An implicit table gets its header before the first section below it.
      for (const auto& s : sections_) {
        if (s->table != table && within(s->table, table)) return section_at(s->header_begin, true);
      }
    }
    // After the last section below the deepest existing table, or at the end of the text.
    std::size_t pos = text_.size();
    if (table != root_.get()) {
      for (const auto& s : sections_) {
        if (s->table != root_.get() && within(s->table, table)) {
          std::size_t after = after_last_key_value(*s, {});
          pos = after == std::string::npos ? s->header_end : after;
        }
      }
    }
    return section_at(pos, false);
  }

  if (table->form == TableForm::Dotted) {
    const TomlSection& s = *table->dotted_section();
    std::size_t pos = after_last_key_value(s, table->extra->dotted_prefix);
    if (pos == std::string::npos) pos = s.header_end;
    std::vector<std::string> keys = table->extra->dotted_prefix;
    keys.emplace_back(key);
    return line_at(pos, dotted(keys) + " = " + value, false);
  }

  // Root, header tables and elements of arrays of tables.
  const TomlSection& s = *table->section;
  std::size_t pos = after_last_key_value(s, {});
  std::string line = toml_key(key) + " = " + value;
  if (pos != std::string::npos) return line_at(pos, line, false);
  if (table != root_.get()) return line_at(s.header_end, line, false);
  // A root without keys: ahead of the first header and the comment lines right above it.
  if (sections_.size() < 2) return line_at(text_.size(), line, false);
  return line_at(above_comment_lines(text_, sections_[1]->header_begin, s.header_end), line, true);
}

ParseStatus TomlDocument::set(const TomlPath& path, std::string_view key, const TomlScalar& value) {
  const TomlNode* node = root_.get();
  for (const std::string& k : path) {
    node = node->get(k);
    if (node == nullptr) break;
    if (!node->is_table_like()) return parse_failure("path through a value");
  }
  const TomlNode* item = node == nullptr ? nullptr : node->get(key);
  if (item == nullptr) return insert(path, key, toml_render(value));
  if (item->kind == TomlKind::Table || item->kind == TomlKind::ArrayOfTables) return parse_failure("key holds a table");
  return apply({{toml_base(*item) + item->value.begin, item->value.end - item->value.begin, toml_render(value)}});
}

ParseStatus TomlDocument::remove(const TomlPath& path, std::string_view key) {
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
        const std::size_t begin = toml_base(*n) + n->line->begin;
        consider(begin, {{begin, n->line->end - n->line->begin, ""}});
        return;
      }
      if (n->inline_owner != nullptr) {
        const TomlNode* owner = n->inline_owner;
        const auto& m = owner->extra->members;
        const std::size_t base = toml_base(*owner);
        std::size_t i = n->member_index;
        const std::size_t at = base + m[i].key_begin;
        if (m.size() == 1) {
          consider(at, {{base + owner->value.begin + 1, owner->value.end - owner->value.begin - 2, ""}});
        } else if (i + 1 < m.size()) {
          consider(at, {{at, m[i + 1].key_begin - m[i].key_begin, ""}});
        } else {
          consider(at, {{base + m[i - 1].value_end, m[i].value_end - m[i - 1].value_end, ""}});
        }
        return;
      }
      if (n->kind == TomlKind::Table && n->section != nullptr && n->section != sections_.front().get()) {
        const TomlSection& s = *n->section;
        std::size_t begin = s.header_begin;
        std::size_t end = after_last_key_value(s, {});
        if (end == std::string::npos) end = s.header_end;
        // One run of blank lines next to it goes with it, the other stays to part what came
        // before it from what follows: those above it stay, unless there are none, or nothing
        // but blank lines follows it.
        const std::size_t above = before_blank_lines(text_, begin);
        const std::size_t below = after_blank_lines(text_, end);
        if (above < begin && below < text_.size()) {
          end = below;
        } else {
          begin = above;
        }
        consider(s.header_begin, {{begin, end - begin, ""}});
      }
      for (const auto& c : n->children) self(self, c.get());
      if (n->kind == TomlKind::ArrayOfTables) {
        for (const auto& e : n->elements) self(self, e.get());
      }
    };
    visit(visit, item);
    if (best.empty()) return parse_failure("nothing to remove");
    RZ_CHECK(apply(best));
  }
  return parse_failure("removal did not end");
}

ParseStatus TomlDocument::ensure_table(const TomlPath& parent, std::string_view key) {
  const TomlNode* node = root_.get();
  for (const std::string& k : parent) {
    node = node->get(k);
    if (node == nullptr) return ok();
    if (!node->is_table_like()) return parse_failure("path through a value");
  }
  const TomlNode* item = node->get(key);
  if (item != nullptr) return item->is_table_like() ? ParseStatus() : parse_failure("entry is not a table");
  bool inline_place =
      node->kind == TomlKind::InlineTable || (node->form == TableForm::Dotted && node->dotted_inline() != nullptr);
  if (!inline_place) return ok();
  return insert(parent, key, "{}");
}

}  // namespace rz::config
