// A TOML 1.0 document that keeps its text. The parse builds the document's tables with the
// byte spans of every key/value line, header section and inline-table member; every edit is a
// splice of the text, so untouched bytes are printed as they were read and every value keeps
// the form it was written in.
//
// The text is read once as a whole. An edit re-reads only the section it changed (the lines
// from one header to the next): the spans of a node count from the start of the section that
// holds it, so the sections after an edit just move. An edit the section cannot take on its
// own (one that touches a header line or an array of tables) re-reads the whole text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "config/documents/splice.h"
#include "core/parse_error.h"
#include "core/result.h"

namespace rz::config {

enum class TomlKind : std::uint8_t {
  String,
  Integer,
  Float,
  Boolean,
  OffsetDateTime,
  LocalDateTime,
  LocalDate,
  LocalTime,
  Array,
  InlineTable,
  Table,
  ArrayOfTables,
};

// How a table of kind Table came to be.
enum class TableForm : std::uint8_t {
  Root,
  Header,    // its own [header] (or an element of an array of tables)
  Implicit,  // named only by the headers of tables below it
  Dotted,    // defined by dotted keys ("a.b = 1" defines the table a)
};

// Offsets within a section (a text is at most 4 GiB).
struct TomlSpan {
  std::uint32_t begin = 0;
  std::uint32_t end = 0;
};

struct TomlSection;
struct TomlNode;

// Where a document's nodes live: blocks that go all at once with the document, so a tree of a
// hundred thousand nodes is neither allocated nor freed node by node. A node dropped by an edit
// is destroyed at once; its bytes stay until the document goes.
class TomlArena {
 public:
  TomlArena() = default;
  TomlArena(const TomlArena&) = delete;
  TomlArena& operator=(const TomlArena&) = delete;
  ~TomlArena();
  void* allocate(std::size_t size);

 private:
  static constexpr std::size_t ARENA_BLOCK_BYTES = 64 * 1024;
  std::vector<void*> blocks_;
  std::size_t used_ = ARENA_BLOCK_BYTES;
};

// Destroys a node made in an arena (the arena keeps its bytes).
struct TomlNodeDelete {
  void operator()(TomlNode* node) const;
};
using TomlNodePtr = std::unique_ptr<TomlNode, TomlNodeDelete>;

// A vector that holds one pointer while empty, and its size and capacity in the same block as
// its items: most nodes have no entries and no elements, and a document of some megabytes has
// a hundred thousand nodes.
template <class T>
class TomlList {
 public:
  TomlList() = default;
  TomlList(const TomlList&) = delete;
  TomlList& operator=(const TomlList&) = delete;
  TomlList(TomlList&& other) noexcept : block_(other.block_) { other.block_ = nullptr; }
  TomlList& operator=(TomlList&& other) noexcept {
    if (this != &other) {
      destroy();
      block_ = other.block_;
      other.block_ = nullptr;
    }
    return *this;
  }
  ~TomlList() { destroy(); }

  std::size_t size() const { return block_ ? block_->size : 0; }
  bool empty() const { return size() == 0; }
  T* begin() { return data(); }
  T* end() { return data() + size(); }
  const T* begin() const { return data(); }
  const T* end() const { return data() + size(); }
  T& operator[](std::size_t i) { return data()[i]; }
  const T& operator[](std::size_t i) const { return data()[i]; }
  T& front() { return data()[0]; }
  const T& front() const { return data()[0]; }
  T& back() { return data()[size() - 1]; }
  const T& back() const { return data()[size() - 1]; }

  void push_back(T value) {
    if (size() == capacity()) grow();
    new (data() + block_->size) T(std::move(value));
    ++block_->size;
  }
  // Drops the items from `n` on (a list only ever shrinks this way).
  void resize(std::size_t n) {
    while (size() > n) {
      data()[block_->size - 1].~T();
      --block_->size;
    }
  }

 private:
  struct Block {
    std::uint32_t size;
    std::uint32_t capacity;
  };
  static constexpr std::size_t BLOCK_HEADER_BYTES = (sizeof(Block) + alignof(T) - 1) / alignof(T) * alignof(T);

  T* data() const {
    return block_ ? reinterpret_cast<T*>(reinterpret_cast<char*>(block_) + BLOCK_HEADER_BYTES) : nullptr;
  }
  std::size_t capacity() const { return block_ ? block_->capacity : 0; }
  void grow() {
    const std::size_t n = size();
    const std::size_t capacity = n == 0 ? 1 : n * 2;
    auto* block = static_cast<Block*>(::operator new(BLOCK_HEADER_BYTES + capacity * sizeof(T)));
    block->size = static_cast<std::uint32_t>(n);
    block->capacity = static_cast<std::uint32_t>(capacity);
    T* to = reinterpret_cast<T*>(reinterpret_cast<char*>(block) + BLOCK_HEADER_BYTES);
    for (std::size_t i = 0; i < n; ++i) {
      new (to + i) T(std::move(data()[i]));
      data()[i].~T();
    }
    if (block_) ::operator delete(block_);
    block_ = block;
  }
  void destroy() {
    if (!block_) return;
    resize(0);
    ::operator delete(block_);
    block_ = nullptr;
  }

  Block* block_ = nullptr;
};

struct TomlNode {
  TomlKind kind = TomlKind::String;
  TableForm form = TableForm::Root;
  bool static_array = false;       // an array value, not [[...]]
  std::uint32_t member_index = 0;  // with `inline_owner`: which of its members
  TomlNode* parent = nullptr;
  // The section whose text holds this node's spans (none for tables made by headers).
  TomlSection* home = nullptr;

  // Values: the value as written (an inline table or array as a whole), counted from the start
  // of `home` (so for the root section's values, from the start of the text).
  TomlSpan value;
  // Decoded value: String text; Integer; Float; Boolean; date-times as written.
  std::string text;
  union {
    std::int64_t integer = 0;
    double number;
    bool boolean;
  };

  // Where the node was written, when by a "key = value": the line holding it (comment and line
  // break included; several lines for a multi-line value), counted from the start of `home`.
  // Members of inline tables have none: `inline_owner` tells where they are.
  std::optional<TomlSpan> line;
  TomlNode* inline_owner = nullptr;  // the inline table whose member defined this node

  // Tables and inline tables: entries in the order they were defined.
  TomlList<std::string> keys;
  TomlList<TomlNodePtr> children;
  TomlSection* section = nullptr;  // Root and Header tables: their section

  // Arrays and arrays of tables: the elements.
  TomlList<TomlNodePtr> elements;

  // What only some tables need.
  struct Extra {
    // Key lookup of a table with many entries: positions in `keys`, open addressing.
    std::vector<std::uint32_t> slots;
    // Dotted tables: where their keys are written (a section or an inline table) and the keys
    // from that place to this table.
    TomlSection* dotted_section = nullptr;
    TomlNode* dotted_inline = nullptr;
    std::vector<std::string> dotted_prefix;
    // Inline tables: the members in text order (a dotted member counts once), counted from the
    // start of `home`.
    struct Member {
      std::uint32_t key_begin = 0;
      std::uint32_t value_end = 0;
    };
    std::vector<Member> members;
  };
  std::unique_ptr<Extra> extra;
  Extra& more() {
    if (!extra) extra = std::make_unique<Extra>();
    return *extra;
  }
  TomlSection* dotted_section() const { return extra ? extra->dotted_section : nullptr; }
  TomlNode* dotted_inline() const { return extra ? extra->dotted_inline : nullptr; }

  bool is_table() const { return kind == TomlKind::Table; }
  bool is_table_like() const { return kind == TomlKind::Table || kind == TomlKind::InlineTable; }
  const TomlNode* get(std::string_view key) const;
  TomlNode* get(std::string_view key);
  bool contains(std::string_view key) const { return get(key) != nullptr; }
  bool empty() const { return children.empty(); }

  // Adds an entry (the caller has made sure the key is new); answers the node.
  TomlNode* add(std::string key, TomlNodePtr node);
  // Drops the entries for which `drop` holds.
  template <class Pred>
  void drop_children(Pred drop);
  void rebuild_index();
};

struct TomlSection {
  std::size_t header_begin = 0;  // start of the header line (0 for the root section)
  std::size_t header_end = 0;    // after the header line's break
  std::size_t end = 0;           // start of the next header line, or the end of the text
  TomlNode* table = nullptr;
};

inline void TomlNodeDelete::operator()(TomlNode* node) const { node->~TomlNode(); }

// A new node in `arena`.
inline TomlNodePtr make_toml_node(TomlArena& arena) {
  return TomlNodePtr(new (arena.allocate(sizeof(TomlNode))) TomlNode());
}

template <class Pred>
void TomlNode::drop_children(Pred drop) {
  std::size_t out = 0;
  for (std::size_t i = 0; i < children.size(); ++i) {
    if (drop(*children[i])) continue;
    if (out != i) {
      keys[out] = std::move(keys[i]);
      children[out] = std::move(children[i]);
    }
    ++out;
  }
  keys.resize(out);
  children.resize(out);
  rebuild_index();
}

// A table by its keys from the root; the last keys may name tables not written yet.
using TomlPath = std::vector<std::string>;

// The values the writers put in.
using TomlScalar = std::variant<std::string, bool, std::int64_t>;

class TomlDocument {
 public:
  TomlDocument();
  TomlDocument(TomlDocument&&) noexcept;
  TomlDocument& operator=(TomlDocument&&) noexcept;
  ~TomlDocument();

  // A text that does not read answers what stops it and where.
  static ParseResult<TomlDocument> parse(std::string text);

  const std::string& text() const { return text_; }
  const TomlNode& root() const { return *root_; }
  const std::vector<std::unique_ptr<TomlSection>>& sections() const { return sections_; }
  // How many times the whole text was read (the first parse included).
  std::size_t full_parses() const { return full_parses_; }
  // The table or inline table at the path; none when missing or not a table.
  const TomlNode* table(const TomlPath& path) const;
  const TomlNode* find(const TomlPath& path, std::string_view key) const;

  // Replaces the plain value under `key` (its spacing and comment stay) or inserts the key
  // as the table's last; creates the tables of the path that don't exist yet. Fails when the
  // key holds a table that is not inline, or an array of tables.
  ParseStatus set(const TomlPath& table, std::string_view key, const TomlScalar& value);
  // Removes the key: its line, its inline member, or every line and section of a table.
  ParseStatus remove(const TomlPath& table, std::string_view key);
  // Adds an empty inline table as a member when `parent` is an inline table. Elsewhere a
  // missing table is written only when it gets keys (its header appears then), so nothing
  // changes now. Fails when the entry exists and is not a table.
  ParseStatus ensure_table(const TomlPath& parent, std::string_view key);

 private:
  ParseStatus apply(const std::vector<Splice>& splices);
  // The splices re-read within one section; false (nothing changed) when they can't be.
  bool apply_in_section(const std::vector<Splice>& splices);
  ParseStatus parse_whole();
  ParseStatus insert(const TomlPath& path, std::string_view key, const std::string& value);
  std::string eol() const;
  std::size_t after_last_key_value(const TomlSection& section, const std::vector<std::string>& prefix) const;

  // Makes an empty root and its section in a fresh arena.
  void reset_tree();

  std::string text_;
  std::unique_ptr<TomlArena> arena_;  // before root_: the nodes go before their arena
  TomlNodePtr root_;
  std::vector<std::unique_ptr<TomlSection>> sections_;
  std::size_t full_parses_ = 0;
};

// Where a node's spans start in the text.
inline std::size_t toml_base(const TomlNode& node) { return node.home ? node.home->header_begin : 0; }

// A key as TOML writes it: bare when it can be, else a basic string.
std::string toml_key(std::string_view key);
// A TOML basic string for `text` (escapes for backslash, quote and control characters).
std::string toml_quote(std::string_view text);
std::string toml_render(const TomlScalar& value);

}  // namespace rz::config
