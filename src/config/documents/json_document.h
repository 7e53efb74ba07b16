// A JSON document that keeps its text: the parsed tree records the byte span of every value,
// name and comma, and every edit is a splice of the text, so bytes that no edit touched are
// printed exactly as they were read. An edit reads again only the value it changed (a value
// replaced whole, or the object or array it adds to or takes from) and moves the offsets after
// it; an edit of the root object's own members reads the whole text.
//
// Two grammars: `Strict` is RFC 8259; `Relaxed` adds line and block comments, unquoted
// property names (words and numbers) and trailing commas. Both accept a leading U+FEFF as
// white space and refuse text that is not well-formed UTF-8.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "config/documents/splice.h"
#include "core/json.h"
#include "core/parse_error.h"
#include "core/result.h"

namespace rz::config {

enum class JsonMode { Strict, Relaxed };

enum class JsonKind { Object, Array, String, Number, True, False, Null };

inline constexpr std::size_t NO_COMMA = static_cast<std::size_t>(-1);

struct JsonMember;

struct JsonNode {
  JsonKind kind = JsonKind::Null;
  std::size_t begin = 0;            // first byte of the value
  std::size_t end = 0;              // one past its last byte
  std::vector<JsonMember> members;  // Object: in text order
  std::vector<JsonNode> elements;   // Array: in order
  std::vector<std::size_t> commas;  // offset of the comma after each member or element, or NO_COMMA
  std::optional<std::string> text;  // String: the decoded text; none when an escape doesn't decode

  bool is_object() const { return kind == JsonKind::Object; }
  bool is_array() const { return kind == JsonKind::Array; }
  bool is_string() const { return kind == JsonKind::String; }
  // The value of the first member with this decoded name.
  const JsonNode* find(std::string_view name) const;
};

struct JsonMember {
  std::size_t name_begin = 0;  // the name as written, quotes included
  std::size_t name_end = 0;
  bool quoted = true;               // false for an unquoted (relaxed) name
  std::optional<std::string> name;  // decoded; none when an escape doesn't decode
  JsonNode value;
};

// Where a value sits: member names (decoded) and element indexes from the root value.
using JsonStep = std::variant<std::string, std::size_t>;
using JsonPath = std::vector<JsonStep>;

class JsonDocument {
 public:
  // A text that does not read answers what stops it and where.
  static ParseResult<JsonDocument> parse(std::string text, JsonMode mode);

  const std::string& text() const { return text_; }
  JsonMode mode() const { return mode_; }
  const JsonNode& root() const { return root_; }
  const JsonNode* at(const JsonPath& path) const;
  // How many times the whole text was read (the first parse included).
  std::size_t full_parses() const { return full_parses_; }

  // Replaces the value at `path` (keeping the name, comments and spacing around it).
  ParseStatus replace_value(const JsonPath& path, const Value& value);
  // Appends a member as the object's last one, in the document's layout.
  ParseStatus append_property(const JsonPath& object, std::string_view name, const Value& value);
  // Replaces the value of the first member of that decoded name, or appends the member.
  ParseStatus set_property(const JsonPath& object, std::string_view name, const Value& value);
  // `compact`: the new element's own layout (containers on one line or spread over lines);
  // absent: on one line only when the whole document is.
  ParseStatus append_element(const JsonPath& array, const Value& value, std::optional<bool> compact = std::nullopt);
  ParseStatus remove_element(const JsonPath& array, std::size_t index);

 private:
  ParseStatus apply(const std::vector<Splice>& splices);
  // Reads again only the value that holds the splices (`text` is the spliced text); false,
  // with the tree unchanged, when the splices need the whole text read again.
  bool apply_in_value(const std::vector<Splice>& splices, const std::string& text);
  std::string line_indent(std::size_t offset) const;
  bool first_on_line(std::size_t offset) const;
  std::string indent_unit() const;
  std::string eol() const;
  // `compact`: containers on one line; absent: on one line only when the whole document is.
  std::string render(const Value& value, const std::string& indent, std::optional<bool> compact = std::nullopt) const;
  std::size_t line_trivia_end(std::size_t offset) const;
  std::size_t white_space_before(std::size_t offset) const;

  std::string text_;
  JsonMode mode_ = JsonMode::Strict;
  JsonNode root_;
  std::size_t full_parses_ = 0;
};

// A JSON string literal for `text`: backslash and double quote escaped, control characters
// (U+0000 to U+001F) as \u00XX, everything else as it is.
std::string json_quote(std::string_view text);

}  // namespace rz::config
