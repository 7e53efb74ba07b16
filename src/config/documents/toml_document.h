// A TOML 1.0 document that keeps its text. The parse builds the document's tables with the
// byte spans of every key/value line, header section and inline-table member; every edit is a
// splice of the text followed by a fresh parse, so untouched bytes are printed as they were
// read and every value keeps the form it was written in. A text counts as TOML only when
// toml++ accepts it as well.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/result.h"

namespace rz::config {

enum class TomlKind {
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
enum class TableForm {
  Root,
  Header,    // its own [header] (or an element of an array of tables)
  Implicit,  // named only by the headers of tables below it
  Dotted,    // defined by dotted keys ("a.b = 1" defines the table a)
};

struct TomlSpan {
  std::size_t begin = 0;
  std::size_t end = 0;
};

struct TomlNode {
  TomlKind kind = TomlKind::String;
  TomlNode* parent = nullptr;

  // Values: the value as written (an inline table or array as a whole).
  TomlSpan value;
  // Decoded value: String text; Integer; Float; Boolean; date-times as written.
  std::string text;
  std::int64_t integer = 0;
  double number = 0;
  bool boolean = false;

  // Where the node was written, when by a "key = value": the line holding it (comment and line
  // break included; several lines for a multi-line value), or the member of an inline table.
  std::optional<TomlSpan> line;
  TomlNode* inline_owner = nullptr;  // the inline table whose member defined this node
  std::size_t member_index = 0;

  // Tables and inline tables: entries in the order they were defined.
  TableForm form = TableForm::Root;
  std::vector<std::string> keys;
  std::vector<std::unique_ptr<TomlNode>> children;
  std::map<std::string, std::size_t, std::less<>> index;  // key -> position in `keys`
  int section = -1;  // Root and Header tables: their section
  // Dotted tables: where their keys are written (a section or an inline table) and the keys
  // from that place to this table.
  int dotted_section = -1;
  TomlNode* dotted_inline = nullptr;
  std::vector<std::string> dotted_prefix;

  // Inline tables: the members in text order (a dotted member counts once).
  struct Member {
    std::vector<std::string> keys;
    std::size_t key_begin = 0;
    std::size_t value_end = 0;
  };
  std::vector<Member> members;

  // Arrays and arrays of tables: the elements.
  std::vector<std::unique_ptr<TomlNode>> elements;
  bool static_array = false;  // an array value, not [[...]]

  bool is_table() const { return kind == TomlKind::Table; }
  bool is_table_like() const { return kind == TomlKind::Table || kind == TomlKind::InlineTable; }
  const TomlNode* get(std::string_view key) const;
  TomlNode* get(std::string_view key);
  bool contains(std::string_view key) const { return get(key) != nullptr; }
  bool empty() const { return children.empty(); }
};

struct TomlSection {
  std::size_t header_begin = 0;  // start of the header line (0 for the root section)
  std::size_t header_end = 0;    // after the header line's break
  std::size_t end = 0;           // start of the next header line, or the end of the text
  TomlNode* table = nullptr;
  struct KeyValue {
    std::vector<std::string> keys;  // relative to the section's table
    TomlSpan line;
  };
  std::vector<KeyValue> key_values;
};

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

  // The error names the problem and its byte offset (for logs; callers choose the message).
  static Result<TomlDocument> parse(std::string text);

  const std::string& text() const { return text_; }
  const TomlNode& root() const { return *root_; }
  const std::vector<TomlSection>& sections() const { return sections_; }
  // The table or inline table at the path; none when missing or not a table.
  const TomlNode* table(const TomlPath& path) const;
  const TomlNode* find(const TomlPath& path, std::string_view key) const;

  // Replaces the plain value under `key` (its spacing and comment stay) or inserts the key
  // as the table's last; creates the tables of the path that don't exist yet. Fails when the
  // key holds a table that is not inline, or an array of tables.
  Status set(const TomlPath& table, std::string_view key, const TomlScalar& value);
  // Removes the key: its line, its inline member, or every line and section of a table.
  Status remove(const TomlPath& table, std::string_view key);
  // Adds an empty inline table as a member when `parent` is an inline table. Elsewhere a
  // missing table is written only when it gets keys (its header appears then), so nothing
  // changes now. Fails when the entry exists and is not a table.
  Status ensure_table(const TomlPath& parent, std::string_view key);

 private:
  struct Splice {
    std::size_t offset;
    std::size_t length;
    std::string content;
  };
  Status apply(const std::vector<Splice>& splices);
  Status insert(const TomlPath& path, std::string_view key, const std::string& value);
  std::string eol() const;
  std::size_t after_last_key_value(const TomlSection& section, const std::vector<std::string>& prefix) const;

  std::string text_;
  std::unique_ptr<TomlNode> root_;
  std::vector<TomlSection> sections_;
};

// A key as TOML writes it: bare when it can be, else a basic string.
std::string toml_key(std::string_view key);
// A TOML basic string for `text` (escapes for backslash, quote and control characters).
std::string toml_quote(std::string_view text);
std::string toml_render(const TomlScalar& value);

}  // namespace rz::config
