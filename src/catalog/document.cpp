#include "catalog/document.h"

#include <nlohmann/json.hpp>

namespace rz::catalog {
namespace {

// No catalog nests deeper than a few levels; the limit keeps the tree shallow enough that its
// recursive destruction stays far from the stack's end.
constexpr std::size_t MAX_DOCUMENT_DEPTH = 128;

class TreeBuilder {
 public:
  using json = nlohmann::json;

  bool null() { return add(JsonNode{}); }
  bool boolean(bool v) {
    JsonNode n;
    n.kind = JsonNode::Kind::Boolean;
    n.boolean = v;
    return add(std::move(n));
  }
  bool number_integer(json::number_integer_t) {
    // The lexer hands only numbers written with a minus sign here ("-0" included); every
    // unsigned integer arrives through number_unsigned. None of them is a plain integer.
    JsonNode n;
    n.kind = JsonNode::Kind::Negative;
    return add(std::move(n));
  }
  bool number_unsigned(json::number_unsigned_t v) {
    JsonNode n;
    n.kind = JsonNode::Kind::Unsigned;
    n.number = v;
    return add(std::move(n));
  }
  bool number_float(json::number_float_t, const json::string_t&) {
    JsonNode n;
    n.kind = JsonNode::Kind::Float;
    return add(std::move(n));
  }
  bool string(json::string_t& v) {
    JsonNode n;
    n.kind = JsonNode::Kind::String;
    n.text = std::move(v);
    return add(std::move(n));
  }
  bool binary(json::binary_t&) {
    error_ = "binary value";
    return false;
  }
  bool start_object(std::size_t) { return open(JsonNode::Kind::Object); }
  bool key(json::string_t& name) {
    pending_key_ = std::move(name);
    return true;
  }
  bool end_object() { return close(); }
  bool start_array(std::size_t) { return open(JsonNode::Kind::Array); }
  bool end_array() { return close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) {
    error_ = ex.what();
    return false;
  }

  JsonNode& root() { return root_; }
  const std::string& error() const { return error_; }

 private:
  bool open(JsonNode::Kind kind) {
    if (stack_.size() >= MAX_DOCUMENT_DEPTH) {
      error_ = "nesting deeper than " + std::to_string(MAX_DOCUMENT_DEPTH) + " levels";
      return false;
    }
    JsonNode n;
    n.kind = kind;
    keys_.push_back(std::move(pending_key_));
    pending_key_.clear();
    stack_.push_back(std::move(n));
    return true;
  }
  bool close() {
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

  std::vector<JsonNode> stack_;
  std::vector<std::string> keys_;  // the member name each open container will be filed under
  std::string pending_key_;
  JsonNode root_;
  std::string error_;
};

}  // namespace

Result<JsonNode> read_json_document(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) return fail("byte order mark before the JSON text");
  TreeBuilder builder;
  bool parsed = false;
  try {
    parsed = nlohmann::json::sax_parse(text, &builder, nlohmann::json::input_format_t::json, true, false);
  } catch (const std::exception& ex) {
    return fail(std::string("invalid JSON: ") + ex.what());
  }
  if (!parsed) return fail(builder.error().empty() ? std::string("invalid JSON") : builder.error());
  return std::move(builder.root());
}

}  // namespace rz::catalog
