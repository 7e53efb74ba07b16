/*
 * Reads JSON by recursive descent into a tree of byte offsets, and makes edits as splices worked
 * out from those offsets. An edit finds its node with at(), takes indentation, line ends and
 * separators from the text around it, renders the new value and hands its splices, in ascending
 * order, to apply(). apply() splices a copy of the text, tries to read again just the enclosing
 * value through apply_in_value(), and otherwise parses the copy whole. text_ changes only once the
 * result has parsed, so text and tree always describe the same document between calls.
 */
#include "config/documents/json_document.h"

#include <algorithm>

#include "core/text.h"

namespace rz::config {
namespace {

// The root is at depth 0, so a value at depth 256 still reads and one at 257 is refused. This
// bounds the recursion of value(), object() and array() on the call stack.
constexpr int MAX_DEPTH = 256;

bool is_json_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Works with one cursor, pos_. A reading method starts with pos_ on the first byte of its
// construct and, on success, leaves it one past the last, so spans come straight from pos_. White
// space and comments around a construct are the caller's to skip with trivia(). Offsets count from
// the start of the whole text, also in value_at().
class Parser {
 public:
  Parser(std::string_view text, JsonMode mode) : s_(text), relaxed_(mode == JsonMode::Relaxed) {}

  ParseResult<JsonNode> document() {
    // Checked once up front, so that string() can copy bytes through without looking at their
    // encoding.
    if (!is_valid_utf8(s_)) return parse_failure("text is not UTF-8");
    // The mark is stepped over rather than cut off, so that offsets still match the stored text.
    if (s_.starts_with("\xEF\xBB\xBF")) pos_ = 3;
    RZ_CHECK(trivia());
    JsonNode root = RZ_TRY(value(0));
    RZ_CHECK(trivia());
    if (pos_ != s_.size()) return error("text after the value");
    return root;
  }

  // The one value written from `begin` to `end`, at nesting `depth`.
  ParseResult<JsonNode> value_at(std::size_t begin, std::size_t end, int depth) {
    // Only the span to be read is checked: the bytes around it come from a text that an earlier
    // parse accepted.
    if (!is_valid_utf8(s_.substr(begin, end - begin))) return parse_failure("text is not UTF-8");
    pos_ = begin;
    JsonNode node = RZ_TRY(value(depth));
    // A span holding `1 2` reads as the value 1 and stops short of `end`; without this test the
    // rest would stay in the document unread.
    if (pos_ != end) return error("the value does not end where it should");
    return node;
  }

 private:
  // The line and column are worked out only on failure, since that takes a scan from the start of
  // the text.
  std::unexpected<ParseError> error(std::string what) const {
    return parse_failure(std::move(what), position_in(s_, pos_));
  }

  // In Strict mode a `/` ends the run and is left to the caller, which refuses it. A block comment
  // must be closed, while a line comment may end with the text.
  ParseStatus trivia() {
    while (pos_ < s_.size()) {
      char c = s_[pos_];
      if (is_json_space(c)) {
        ++pos_;
      } else if (relaxed_ && c == '/' && pos_ + 1 < s_.size() && s_[pos_ + 1] == '/') {
        while (pos_ < s_.size() && s_[pos_] != '\n' && s_[pos_] != '\r') ++pos_;
      } else if (relaxed_ && c == '/' && pos_ + 1 < s_.size() && s_[pos_ + 1] == '*') {
        std::size_t close = s_.find("*/", pos_ + 2);
        if (close == std::string_view::npos) return error("unterminated comment");
        pos_ = close + 2;
      } else {
        break;
      }
    }
    return ok();
  }

  ParseResult<JsonNode> value(int depth) {
    if (depth > MAX_DEPTH) return error("nesting too deep");
    if (pos_ >= s_.size()) return error("missing value");
    char c = s_[pos_];
    if (c == '{') return object(depth);
    if (c == '[') return array(depth);
    if (c == '"') {
      JsonNode node;
      node.kind = JsonKind::String;
      node.begin = pos_;
      node.text = RZ_TRY(string());
      node.end = pos_;
      return node;
    }
    if (c == '-' || (c >= '0' && c <= '9')) return number();
    // Only the start is compared: for `truex` the value ends after `true`, and the caller then
    // fails on the `x`.
    for (auto [word, kind] :
         {std::pair{std::string_view("true"), JsonKind::True}, std::pair{std::string_view("false"), JsonKind::False},
          std::pair{std::string_view("null"), JsonKind::Null}}) {
      if (s_.substr(pos_).starts_with(word)) {
        JsonNode node;
        node.kind = kind;
        node.begin = pos_;
        pos_ += word.size();
        node.end = pos_;
        return node;
      }
    }
    return error("unexpected character");
  }

  // Checks the grammar and records the span. The digits are not converted, so a number of any size
  // or precision stays as written.
  ParseResult<JsonNode> number() {
    JsonNode node;
    node.kind = JsonKind::Number;
    node.begin = pos_;
    auto digit = [&] { return pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9'; };
    if (s_[pos_] == '-') ++pos_;
    if (!digit()) return error("bad number");
    // A leading zero stands alone: `01` reads as 0 and leaves pos_ on the `1`, which document()
    // refuses as text after the value and array() as a missing comma.
    if (s_[pos_] == '0') {
      ++pos_;
    } else {
      while (digit()) ++pos_;
    }
    if (pos_ < s_.size() && s_[pos_] == '.') {
      ++pos_;
      if (!digit()) return error("bad number");
      while (digit()) ++pos_;
    }
    if (pos_ < s_.size() && (s_[pos_] == 'e' || s_[pos_] == 'E')) {
      ++pos_;
      if (pos_ < s_.size() && (s_[pos_] == '+' || s_[pos_] == '-')) ++pos_;
      if (!digit()) return error("bad number");
      while (digit()) ++pos_;
    }
    node.end = pos_;
    return node;
  }

  // A quoted string at pos_; answers its decoded text (none when a \u escape leaves a lone
  // surrogate) and leaves pos_ after the closing quote.
  ParseResult<std::optional<std::string>> string() {
    ++pos_;
    std::string out;
    // Cleared by a lone surrogate, which has no UTF-8 form. Reading still goes on to the closing
    // quote, so the string gets its span and the document is not refused.
    bool decodes = true;
    while (true) {
      if (pos_ >= s_.size()) return error("unterminated string");
      // Unsigned, because a signed char would make the bytes of non-ASCII characters negative, and
      // they would be taken for control characters below.
      unsigned char c = static_cast<unsigned char>(s_[pos_]);
      if (c == '"') {
        ++pos_;
        break;
      }
      if (c < 0x20) return error("control character in string");
      if (c != '\\') {
        out += static_cast<char>(c);
        ++pos_;
        continue;
      }
      if (pos_ + 1 >= s_.size()) return error("unterminated string");
      char e = s_[pos_ + 1];
      pos_ += 2;
      switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          // Reads four hex digits and moves pos_ past them, or answers -1 and leaves pos_ where it
          // was.
          auto unit = [&]() -> int {
            if (pos_ + 4 > s_.size()) return -1;
            int v = 0;
            for (int i = 0; i < 4; ++i) {
              int h = hex_value(s_[pos_ + i]);
              if (h < 0) return -1;
              v = v * 16 + h;
            }
            pos_ += 4;
            return v;
          };
          int u = unit();
          if (u < 0) return error("bad \\u escape");
          if (u >= 0xD800 && u <= 0xDBFF) {
            if (s_.substr(pos_).starts_with("\\u")) {
              std::size_t save = pos_;
              pos_ += 2;
              int low = unit();
              if (low < 0) return error("bad \\u escape");
              if (low >= 0xDC00 && low <= 0xDFFF) {
                out += encode_utf8(static_cast<char32_t>(0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00)));
              } else {
                decodes = false;
                // The second escape is not a low surrogate, so it is given back and the loop reads
                // it again on its own.
                pos_ = save;
              }
            } else {
              decodes = false;
            }
          } else if (u >= 0xDC00 && u <= 0xDFFF) {
            decodes = false;
          } else {
            out += encode_utf8(static_cast<char32_t>(u));
          }
          break;
        }
        default: return error("bad escape");
      }
    }
    if (!decodes) return std::optional<std::string>();
    return std::optional<std::string>(std::move(out));
  }

  // Bytes above 0x7F pass, so unquoted names may hold non-ASCII letters. A `/` ends a name so that
  // a comment can follow it, and a single quote cannot start one, so `'a'` is refused.
  static bool loose_name_byte(char c) {
    if (is_json_space(c)) return false;
    switch (c) {
      case '{':
      case '}':
      case '[':
      case ']':
      case ',':
      case ':':
      case '"':
      case '\'':
      case '/': return false;
      default: return true;
    }
  }

  // `commas` gets one entry per member, NO_COMMA where none follows, so commas[i] belongs to
  // members[i]. The edits rely on this pairing.
  ParseResult<JsonNode> object(int depth) {
    JsonNode node;
    node.kind = JsonKind::Object;
    node.begin = pos_++;
    RZ_CHECK(trivia());
    while (true) {
      if (pos_ >= s_.size()) return error("unterminated object");
      if (s_[pos_] == '}') break;
      // The closing brace is tested first, so this fails only when something else follows a member
      // that had no comma.
      if (!node.members.empty() && node.commas.back() == NO_COMMA) return error("missing comma");
      JsonMember member;
      member.name_begin = pos_;
      if (s_[pos_] == '"') {
        member.name = RZ_TRY(string());
      } else if (relaxed_ && loose_name_byte(s_[pos_])) {
        while (pos_ < s_.size() && loose_name_byte(s_[pos_])) ++pos_;
        member.quoted = false;
        member.name = std::string(s_.substr(member.name_begin, pos_ - member.name_begin));
      } else {
        return error("expected a property name");
      }
      member.name_end = pos_;
      RZ_CHECK(trivia());
      if (pos_ >= s_.size() || s_[pos_] != ':') return error("expected ':'");
      ++pos_;
      RZ_CHECK(trivia());
      member.value = RZ_TRY(value(depth + 1));
      node.members.push_back(std::move(member));
      RZ_CHECK(trivia());
      if (pos_ < s_.size() && s_[pos_] == ',') {
        node.commas.push_back(pos_++);
        RZ_CHECK(trivia());
        // In Relaxed mode the test at the top of the loop takes the `}`, and the trailing comma's
        // offset stays in commas.back().
        if (!relaxed_ && pos_ < s_.size() && s_[pos_] == '}') return error("trailing comma");
      } else {
        node.commas.push_back(NO_COMMA);
      }
    }
    node.end = ++pos_;
    return node;
  }

  // Goes through the same steps as object(), pairing commas[i] with elements[i].
  ParseResult<JsonNode> array(int depth) {
    JsonNode node;
    node.kind = JsonKind::Array;
    node.begin = pos_++;
    RZ_CHECK(trivia());
    while (true) {
      if (pos_ >= s_.size()) return error("unterminated array");
      if (s_[pos_] == ']') break;
      if (!node.elements.empty() && node.commas.back() == NO_COMMA) return error("missing comma");
      node.elements.push_back(RZ_TRY(value(depth + 1)));
      RZ_CHECK(trivia());
      if (pos_ < s_.size() && s_[pos_] == ',') {
        node.commas.push_back(pos_++);
        RZ_CHECK(trivia());
        if (!relaxed_ && pos_ < s_.size() && s_[pos_] == ']') return error("trailing comma");
      } else {
        node.commas.push_back(NO_COMMA);
      }
    }
    node.end = ++pos_;
    return node;
  }

  std::string_view s_;
  bool relaxed_;
  std::size_t pos_ = 0;
};

std::string render_number(const Value& value) { return value.dump(); }

}  // namespace

// With duplicate names the first in text order wins, and a name that did not decode never matches.
// The pointer leads into the tree, so it must not be kept across an edit.
const JsonNode* JsonNode::find(std::string_view name) const {
  for (const JsonMember& m : members) {
    if (m.name && *m.name == name) return &m.value;
  }
  return nullptr;
}

std::string json_quote(std::string_view text) {
  std::string out;
  append_quoted(out, text, QuoteEscapes::JsonHex);
  return out;
}

ParseResult<JsonDocument> JsonDocument::parse(std::string text, JsonMode mode) {
  JsonDocument doc;
  doc.mode_ = mode;
  doc.root_ = RZ_TRY(Parser(text, mode).document());
  doc.full_parses_ = 1;
  // Nodes hold offsets rather than views, so the text can be moved after the tree is built from
  // it.
  doc.text_ = std::move(text);
  return doc;
}

// An empty path gives the root. A step that does not fit gives null: a name on something other
// than an object, a missing name, or an index past the end.
const JsonNode* JsonDocument::at(const JsonPath& path) const {
  const JsonNode* node = &root_;
  for (const JsonStep& step : path) {
    if (const std::string* name = std::get_if<std::string>(&step)) {
      if (!node->is_object()) return nullptr;
      node = node->find(*name);
    } else {
      std::size_t index = std::get<std::size_t>(step);
      if (!node->is_array() || index >= node->elements.size()) return nullptr;
      node = &node->elements[index];
    }
    if (node == nullptr) return nullptr;
  }
  return node;
}

// The splices all fall inside one value (a value replaced whole, or the inside of an object or
// array): only that value is read again, and the offsets after it move.
bool JsonDocument::apply_in_value(const std::vector<Splice>& splices, const std::string& text) {
  // Taking the bounds from the front and the back needs the splices in ascending order of offset.
  const std::size_t first = splices.front().offset;
  const std::size_t last = splices.back().offset + splices.back().length;
  JsonNode* node = &root_;
  int depth = 0;
  // Down to the deepest value that holds the splices.
  while (true) {
    JsonNode* inner = nullptr;
    auto consider = [&](JsonNode& child) {
      // A child is entered when a single splice covers it exactly, or when it is a container whose
      // two brackets both lie outside the splices. Siblings do not overlap, so at most one fits.
      const bool whole = child.begin == first && child.end == last && splices.size() == 1;
      const bool inside = (child.is_object() || child.is_array()) && child.begin < first && last < child.end;
      if (whole || inside) inner = &child;
    };
    for (JsonMember& m : node->members) consider(m.value);
    for (JsonNode& e : node->elements) consider(e);
    if (inner == nullptr) break;
    node = inner;
    // Counted so that value_at() applies the same nesting limit as a full parse.
    ++depth;
    if (node->begin == first && node->end == last) break;
  }
  const bool whole = node->begin == first && node->end == last && splices.size() == 1;
  // When no child can hold the splices the walk is still at the root, and apply() has to parse the
  // whole text.
  if (node == &root_ || (!whole && !(node->begin < first && last < node->end))) return false;

  std::ptrdiff_t delta = 0;
  for (const Splice& splice : splices) delta += splice.growth();
  const std::size_t old_end = node->end;
  // The value begins at or before the first splice, so only its end moves. In `{"a":[1,2],"b":3}`,
  // replacing 2 with 345 gives a delta of 2: the element at 8 to 9 is read again at 8 to 11, and
  // the array's end goes from 10 to 12.
  const std::size_t new_end = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(old_end) + delta);
  ParseResult<JsonNode> fresh = Parser(text, mode_).value_at(node->begin, new_end, depth);
  // The tree is still untouched here, so apply() can go on to a full parse, which also supplies
  // the error.
  if (!fresh) return false;
  *node = std::move(*fresh);
  // `node` now holds new offsets; everything else after the old end moves.
  auto shift = [&](auto&& self, JsonNode& n) -> void {
    if (&n == node) return;
    // Includes old_end itself, because a comma written directly after the value stands there.
    // NO_COMMA is the largest offset and has to be left out, or it would be shifted and no longer
    // mark a missing comma.
    auto move = [&](std::size_t& offset) {
      if (offset != NO_COMMA && offset >= old_end)
        offset = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(offset) + delta);
    };
    if (n.end < old_end && n.end <= node->begin) return;  // wholly before the value
    move(n.begin);
    move(n.end);
    for (std::size_t& comma : n.commas) move(comma);
    for (JsonMember& m : n.members) {
      move(m.name_begin);
      move(m.name_end);
      self(self, m.value);
    }
    for (JsonNode& e : n.elements) self(self, e);
  };
  shift(shift, root_);
  return true;
}

// On failure text_ is as before and the tree is built from it again. Either way nodes may be
// replaced, so pointers and references taken from at() before the call must not be used after it.
ParseStatus JsonDocument::apply(const std::vector<Splice>& splices) {
  std::string text = text_;
  apply_splices(text, splices);
  if (!splices.empty() && apply_in_value(splices, text)) {
    text_ = std::move(text);
    return ok();
  }
  // The old tree goes before the new one is built, so that two trees of a large text are never
  // held at once; an edit that breaks the text reads the old text again.
  root_ = JsonNode();
  ++full_parses_;
  ParseResult<JsonNode> root = Parser(text, mode_).document();
  if (!root) {
    // text_ has already parsed in this mode, so the result is taken without a test.
    root_ = std::move(*Parser(text_, mode_).document());
    return parse_failure("edit produced invalid JSON: " + root.error().what, root.error().at);
  }
  text_ = std::move(text);
  root_ = std::move(*root);
  return ok();
}

// The first line feed decides for the whole document, even where line ends are mixed. A text
// without one gets LF.
std::string JsonDocument::eol() const {
  std::size_t lf = text_.find('\n');
  if (lf != std::string::npos && lf > 0 && text_[lf - 1] == '\r') return "\r\n";
  return "\n";
}

// Gives the indentation of the line that holds `offset`, which need not be the first thing on it:
// for the `{` in `  "a": {` the answer is two spaces.
std::string JsonDocument::line_indent(std::size_t offset) const {
  std::size_t start = offset;
  while (start > 0 && text_[start - 1] != '\n' && text_[start - 1] != '\r') --start;
  std::size_t end = start;
  while (end < text_.size() && (text_[end] == ' ' || text_[end] == '\t')) ++end;
  return text_.substr(start, end - start);
}

// Only spaces and tabs may stand before `offset` on its line; a comment there makes this false.
// The start of the text counts as the start of a line.
bool JsonDocument::first_on_line(std::size_t offset) const {
  std::size_t i = offset;
  while (i > 0) {
    char c = text_[i - 1];
    if (c == '\n' || c == '\r') return true;
    if (c != ' ' && c != '\t') return false;
    --i;
  }
  return true;
}

std::string JsonDocument::indent_unit() const {
  // The first container whose first child starts a line of its own, deeper than the
  // container's line, gives the unit.
  std::optional<std::string> found;
  // A container is tried before its children. If its line is indented by one tab and its first
  // child by two, the unit is one tab. A child whose indentation does not begin with the
  // container's is passed over, and two spaces serve when nothing fits.
  auto visit = [&](auto&& self, const JsonNode& node) -> void {
    if (found) return;
    std::size_t first = NO_COMMA;
    if (node.is_object() && !node.members.empty()) first = node.members.front().name_begin;
    if (node.is_array() && !node.elements.empty()) first = node.elements.front().begin;
    if (first != NO_COMMA && first_on_line(first)) {
      std::string outer = line_indent(node.begin);
      std::string inner = line_indent(first);
      if (inner.size() > outer.size() && inner.starts_with(outer)) {
        found = inner.substr(outer.size());
        return;
      }
    }
    for (const JsonMember& m : node.members) self(self, m.value);
    for (const JsonNode& e : node.elements) self(self, e);
  };
  visit(visit, root_);
  return found.value_or("  ");
}

// `indent` goes before the closing bracket and, with one unit more, before the inner lines. The
// first line gets none, since the caller has already placed it. Line ends and units come from
// text_, which is still the text before the edit.
std::string JsonDocument::render(const Value& value, const std::string& indent, std::optional<bool> compact) const {
  // A document written on one line gets its new values on one line too.
  if (!compact) compact = text_.find('\n') == std::string::npos && text_.find('\r') == std::string::npos;
  if (*compact && (value.is_array() || value.is_object()) && !value.empty()) {
    std::string out = value.is_array() ? "[" : "{";
    std::size_t i = 0;
    // For an array, items() gives the indexes as names, and these are not written.
    for (const auto& [name, v] : value.items()) {
      if (i++ > 0) out += ", ";
      if (value.is_object()) out += json_quote(name) + ": ";
      out += render(v, indent, true);
    }
    return out + (value.is_array() ? "]" : "}");
  }
  switch (value.type()) {
    case Value::value_t::string: return json_quote(value.get_ref<const std::string&>());
    case Value::value_t::boolean: return value.get<bool>() ? "true" : "false";
    case Value::value_t::null: return "null";
    case Value::value_t::array: {
      if (value.empty()) return "[]";
      std::string inner = indent + indent_unit();
      std::string out = "[";
      std::size_t i = 0;
      for (const Value& e : value) {
        // `compact` is not passed down, so nested containers go by the document again: in a
        // one-line document, a value rendered with `compact` false is spread at its outer level
        // only.
        out += eol() + inner + render(e, inner);
        if (++i < value.size()) out += ",";
      }
      return out + eol() + indent + "]";
    }
    case Value::value_t::object: {
      if (value.empty()) return "{}";
      std::string inner = indent + indent_unit();
      std::string out = "{";
      std::size_t i = 0;
      for (const auto& [name, v] : value.items()) {
        out += eol() + inner + json_quote(name) + ": " + render(v, inner);
        if (++i < value.size()) out += ",";
      }
      return out + eol() + indent + "}";
    }
    default: return render_number(value);
  }
}

// After `offset`: the spaces, tabs and comments that belong to its line, a block comment that
// starts on it included even where it runs on over later lines; an unterminated one is left out.
std::size_t JsonDocument::line_trivia_end(std::size_t offset) const {
  // `offset` must lie outside a string, where `//` would be taken for a comment. The line break
  // itself is not passed.
  std::size_t i = offset;
  while (i < text_.size()) {
    char c = text_[i];
    if (c == ' ' || c == '\t') {
      ++i;
    } else if (c == '/' && i + 1 < text_.size() && text_[i + 1] == '/') {
      while (i < text_.size() && text_[i] != '\n' && text_[i] != '\r') ++i;
    } else if (c == '/' && i + 1 < text_.size() && text_[i + 1] == '*') {
      // A block comment that starts on the line belongs to it, also when it runs on over more
      // lines; what follows its end on its last line does too.
      std::size_t close = text_.find("*/", i + 2);
      if (close == std::string::npos) break;
      i = close + 2;
    } else {
      break;
    }
  }
  return i;
}

// The start of the run of white space (line breaks included) that ends at `offset`.
std::size_t JsonDocument::white_space_before(std::size_t offset) const {
  // Stops at the end of a comment, so a cut that starts here leaves the comment in place.
  std::size_t i = offset;
  while (i > 0 && is_json_space(text_[i - 1])) --i;
  return i;
}

ParseStatus JsonDocument::replace_value(const JsonPath& path, const Value& value) {
  const JsonNode* node = at(path);
  if (node == nullptr) return parse_failure("no value at the path");
  // A replaced container keeps the layout of the one it replaces, so that writing the same
  // value again gives the same text.
  std::optional<bool> compact;
  // A scalar or an empty container shows no layout, so `compact` stays absent and render() goes by
  // the whole document. Strings cannot hold raw line breaks, so one found in the old span comes
  // from layout or a comment.
  if ((node->is_object() && !node->members.empty()) || (node->is_array() && !node->elements.empty())) {
    std::string_view old(text_.data() + node->begin, node->end - node->begin);
    compact = old.find('\n') == std::string_view::npos && old.find('\r') == std::string_view::npos;
  }
  return apply({{node->begin, node->end - node->begin, render(value, line_indent(node->begin), compact)}});
}

// Does not look for the name first; set_property() does. A second member of the same name would
// stay hidden behind the first in find().
ParseStatus JsonDocument::append_property(const JsonPath& path, std::string_view name, const Value& value) {
  const JsonNode* object = at(path);
  if (object == nullptr || !object->is_object()) return parse_failure("no object at the path");
  std::string own = line_indent(object->begin);
  std::string_view body(text_.data() + object->begin, object->end - object->begin);
  bool one_line = body.find('\n') == std::string_view::npos && body.find('\r') == std::string_view::npos;
  std::size_t close = object->end - 1;
  std::vector<Splice> splices;

  if (object->members.empty()) {
    std::string inner = own + indent_unit();
    std::size_t from = white_space_before(close);
    // The line break comes first, so it also ends a line comment left standing inside the empty
    // object. The brace goes back to the indentation of the object's own line.
    splices.push_back(
        {from, close - from, eol() + inner + json_quote(name) + ": " + render(value, inner, false) + eol() + own});
    return apply(splices);
  }

  const JsonMember& last = object->members.back();
  std::string inner;
  // Lines the new member up with the last one if that starts its own line, and otherwise indents
  // it one unit deeper than the object's line.
  if (!one_line && first_on_line(last.name_begin)) {
    inner = line_indent(last.name_begin);
  } else {
    inner = own + indent_unit();
  }
  // The object is (or is about to be) spread over lines, so the new member's value is too.
  std::string member = json_quote(name) + ": " + render(value, inner, false);

  if (one_line) {
    // Spread the object: every member on a line of its own.
    for (const JsonMember& m : object->members) {
      std::size_t from = white_space_before(m.name_begin);
      splices.push_back({from, m.name_begin - from, eol() + inner});
    }
    std::size_t anchor = last.value.end;
    // A trailing comma already there serves as the separator, and the new last member gets none.
    if (object->commas.back() == NO_COMMA) splices.push_back({anchor, 0, ","});
    std::size_t from = white_space_before(close);
    if (from < anchor) from = close;
    splices.push_back({from, close - from, eol() + inner + member + eol() + own});
    return apply(splices);
  }

  std::size_t anchor = last.value.end;
  if (object->commas.back() == NO_COMMA) {
    splices.push_back({anchor, 0, ","});
  } else {
    anchor = object->commas.back() + 1;
  }
  // Going past the rest of the line keeps a comment beside its member: `"a": 1 // note` becomes
  // `"a": 1, // note`, and the new member starts on the next line.
  std::size_t at_end = line_trivia_end(anchor);
  splices.push_back({at_end, 0, eol() + inner + member});
  return apply(splices);
}

ParseStatus JsonDocument::set_property(const JsonPath& path, std::string_view name, const Value& value) {
  const JsonNode* object = at(path);
  if (object == nullptr || !object->is_object()) return parse_failure("no object at the path");
  if (object->find(name) != nullptr) {
    JsonPath member = path;
    member.emplace_back(std::string(name));
    return replace_value(member, value);
  }
  return append_property(path, name, value);
}

ParseStatus JsonDocument::append_element(const JsonPath& path, const Value& value, std::optional<bool> layout) {
  const JsonNode* array = at(path);
  if (array == nullptr || !array->is_array()) return parse_failure("no array at the path");
  std::string own = line_indent(array->begin);
  std::string_view body(text_.data() + array->begin, array->end - array->begin);
  bool one_line = body.find('\n') == std::string_view::npos && body.find('\r') == std::string_view::npos;
  std::size_t close = array->end - 1;

  bool container = (value.is_array() || value.is_object()) && !value.empty();
  // `compact` tells whether the whole document is on one line; `layout` concerns the new element
  // alone.
  bool compact = text_.find('\n') == std::string::npos && text_.find('\r') == std::string::npos;
  if (array->elements.empty()) {
    // `[]` becomes `[1]`. A non-empty container opens the array up over lines instead, unless the
    // whole document is on one line.
    if (one_line && (compact || !container)) return apply({{array->begin + 1, 0, render(value, own, layout)}});
    std::string inner = own + indent_unit();
    std::size_t from = white_space_before(close);
    return apply({{from, close - from, eol() + inner + render(value, inner, layout) + eol() + own}});
  }

  const JsonNode& last = array->elements.back();
  bool trailing = array->commas.back() != NO_COMMA;
  std::vector<Splice> splices;
  // After a trailing comma the new element needs no separator but brings a comma of its own, so
  // the array keeps its trailing comma.
  std::size_t anchor = trailing ? array->commas.back() + 1 : last.end;
  if (!trailing) splices.push_back({anchor, 0, ","});
  if (one_line) {
    // The separator follows the array's first one; a single element gets ", ".
    std::size_t first_comma = array->commas.front();
    // `[1,2]` grows to `[1,2,3]`, and `[1]` to `[1, 2]`. In `[1,]` the byte after the comma is
    // `]`, so the result is `[1,2,]`.
    bool spaced = first_comma == NO_COMMA || (first_comma + 1 < text_.size() && text_[first_comma + 1] == ' ');
    std::string sep = spaced ? " " : "";
    splices.push_back({anchor, 0, sep + render(value, own, layout) + (trailing ? "," : "")});
    return apply(splices);
  }
  std::string inner = first_on_line(last.begin) ? line_indent(last.begin) : own + indent_unit();
  std::size_t at_end = line_trivia_end(anchor);
  splices.push_back({at_end, 0, eol() + inner + render(value, inner, layout) + (trailing ? "," : "")});
  return apply(splices);
}

ParseStatus JsonDocument::remove_element(const JsonPath& path, std::size_t index) {
  const JsonNode* array = at(path);
  if (array == nullptr || !array->is_array() || index >= array->elements.size()) {
    return parse_failure("no element at the path");
  }
  const auto& e = array->elements;
  std::size_t n = e.size();
  if (n == 1) {
    std::size_t from = white_space_before(e[0].begin);
    // The element's trailing comma goes with it, since an array holding just a comma does not
    // read. `[ 1 ]` becomes `[ ]`.
    std::size_t to = array->commas[0] != NO_COMMA ? array->commas[0] + 1 : e[0].end;
    return apply({{from, to - from, ""}});
  }
  // Cutting up to the next element's start takes the comma and any comments between, and puts the
  // next element in this one's place: `[1, 2, 3]` without index 0 is `[2, 3]`.
  if (index + 1 < n) return apply({{e[index].begin, e[index + 1].begin - e[index].begin, ""}});
  // The last of several: its separating comma goes with it, comments before it stay.
  std::size_t from = white_space_before(e[index].begin);
  if (array->commas[index] != NO_COMMA) {
    // The comma before the element stays and becomes the trailing one: `[1, 2,]` turns into
    // `[1,]`.
    return apply({{from, array->commas[index] + 1 - from, ""}});
  }
  // This is a real offset, never NO_COMMA, because array() reads a further element only after a
  // comma.
  std::size_t comma = array->commas[index - 1];
  if (from <= comma) return apply({{comma, e[index].end - comma, ""}});
  return apply({{comma, 1, ""}, {from, e[index].end - from, ""}});
}

}  // namespace rz::config
