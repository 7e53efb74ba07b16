#include "catalog/document.h"

#include <optional>

#include "core/json.h"

namespace rz::catalog {
namespace {

// No catalog nests deeper than a few levels; the limit keeps the tree shallow enough that its
// recursive destruction stays far from the stack's end.
constexpr std::size_t MAX_DOCUMENT_DEPTH = 128;

class TreeBuilder {
 public:
  using json = nlohmann::json;

  explicit TreeBuilder(const CountedText& input) : input_(input), places_(input.text()) {}

  bool null() { return add(node(JsonNode::Kind::Null)); }
  bool boolean(bool v) {
    JsonNode n = node(JsonNode::Kind::Boolean);
    n.boolean = v;
    return add(std::move(n));
  }
  bool number_integer(json::number_integer_t) {
    // The lexer hands only numbers written with a minus sign here ("-0" included); every
    // unsigned integer arrives through number_unsigned. None of them is a plain integer.
    return add(node(JsonNode::Kind::Negative));
  }
  bool number_unsigned(json::number_unsigned_t v) {
    JsonNode n = node(JsonNode::Kind::Unsigned);
    n.number = v;
    return add(std::move(n));
  }
  bool number_float(json::number_float_t, const json::string_t&) { return add(node(JsonNode::Kind::Float)); }
  bool string(json::string_t& v) {
    JsonNode n = node(JsonNode::Kind::String);
    n.text = std::move(v);
    return add(std::move(n));
  }
  bool binary(json::binary_t&) {
    error_ = ParseError("binary value");
    return false;
  }
  bool start_object(std::size_t) { return open(JsonNode::Kind::Object); }
  bool key(json::string_t& name) {
    pending_key_ = std::move(name);
    pending_key_at_ = token_place();
    return true;
  }
  bool end_object() { return close(); }
  bool start_array(std::size_t) { return open(JsonNode::Kind::Array); }
  bool end_array() { return close(); }
  bool parse_error(std::size_t read, const std::string&, const nlohmann::detail::exception& ex) {
    error_ = json_syntax_error(input_.text(), read, ex);
    return false;
  }

  JsonNode& root() { return root_; }
  const std::optional<ParseError>& error() const { return error_; }

 private:
  // The place of the token the reader has just taken: the first byte since the previous event
  // that is neither white space nor a separator. (After a number the reader has taken the byte
  // that ended it too, which is one of those or the bracket of the next event.)
  TextPosition token_place() {
    const std::string_view text = input_.text();
    std::size_t at = mark_;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r' ||
                                text[at] == ',' || text[at] == ':')) {
      ++at;
    }
    mark_ = input_.taken();
    return places_.at(at);
  }

  // A new value at its place: a member of an object stands at its name.
  JsonNode node(JsonNode::Kind kind) {
    JsonNode n;
    n.kind = kind;
    n.at = token_place();
    if (!stack_.empty() && stack_.back().kind == JsonNode::Kind::Object) n.at = pending_key_at_;
    return n;
  }

  bool open(JsonNode::Kind kind) {
    if (stack_.size() >= MAX_DOCUMENT_DEPTH) {
      error_ = ParseError("nesting deeper than " + std::to_string(MAX_DOCUMENT_DEPTH) + " levels", token_place());
      return false;
    }
    JsonNode n = node(kind);
    keys_.push_back(std::move(pending_key_));
    pending_key_.clear();
    stack_.push_back(std::move(n));
    return true;
  }
  bool close() {
    mark_ = input_.taken();
    JsonNode done = std::move(stack_.back());
    stack_.pop_back();
    pending_key_ = std::move(keys_.back());
    keys_.pop_back();
    return add(std::move(done));
  }
  bool add(JsonNode node) {
    if (stack_.empty()) {
      root_ = std::move(node);
      return true;
    }
    JsonNode& parent = stack_.back();
    if (parent.kind == JsonNode::Kind::Object) parent.keys.push_back(std::move(pending_key_));
    pending_key_.clear();
    parent.items.push_back(std::move(node));
    return true;
  }

  const CountedText& input_;
  TextCursor places_;
  std::size_t mark_ = 0;  // how far the reader had read at the previous event
  std::vector<JsonNode> stack_;
  std::vector<std::string> keys_;  // the member name each open container will be filed under
  std::string pending_key_;
  TextPosition pending_key_at_;
  JsonNode root_;
  std::optional<ParseError> error_;
};

}  // namespace

ParseResult<JsonNode> read_json_document(std::string_view text) {
  CountedText input(text);
  TreeBuilder builder(input);
  RZ_CHECK(input.sax_parse<nlohmann::json>(builder));
  return std::move(builder.root());
}

}  // namespace rz::catalog
