#include "core/json.h"

#include <set>
#include <string>
#include <vector>

namespace rz {
namespace {

// Deeper documents are refused: nothing the program reads nests this far, and walking a
// deeper tree recursively (printing it, for one) could exhaust the stack.
constexpr std::size_t kMaxDepth = 1000;

// Builds the value through nlohmann's DOM builder while checking names per object.
template <class J>
class StrictSax {
 public:
  using number_integer_t = typename J::number_integer_t;
  using number_unsigned_t = typename J::number_unsigned_t;
  using number_float_t = typename J::number_float_t;
  using string_t = typename J::string_t;
  using binary_t = typename J::binary_t;

  StrictSax(J& root, Duplicates duplicates) : dom_(root, false), duplicates_(duplicates) {}

  bool null() { return dom_.null(); }
  bool boolean(bool v) { return dom_.boolean(v); }
  bool number_integer(number_integer_t v) { return dom_.number_integer(v); }
  bool number_unsigned(number_unsigned_t v) { return dom_.number_unsigned(v); }
  bool number_float(number_float_t v, const string_t& s) { return dom_.number_float(v, s); }
  bool string(string_t& v) { return dom_.string(v); }
  bool binary(binary_t& v) { return dom_.binary(v); }

  bool start_object(std::size_t n) {
    if (!enter()) return false;
    if (duplicates_ == Duplicates::Refuse) names_.emplace_back();
    return dom_.start_object(n);
  }
  bool key(string_t& name) {
    if (duplicates_ == Duplicates::Refuse && !names_.back().insert(name).second) {
      error_ = "duplicate object member name \"" + name + "\"";
      return false;
    }
    return dom_.key(name);
  }
  bool end_object() {
    if (duplicates_ == Duplicates::Refuse) names_.pop_back();
    --depth_;
    return dom_.end_object();
  }
  bool start_array(std::size_t n) {
    if (!enter()) return false;
    return dom_.start_array(n);
  }
  bool end_array() {
    --depth_;
    return dom_.end_array();
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) {
    error_ = ex.what();
    return false;
  }

  const std::string& error() const { return error_; }

 private:
  bool enter() {
    if (++depth_ > kMaxDepth) {
      error_ = "nesting deeper than " + std::to_string(kMaxDepth) + " levels";
      return false;
    }
    return true;
  }

  nlohmann::detail::json_sax_dom_parser<J> dom_;
  Duplicates duplicates_;
  std::vector<std::set<std::string, std::less<>>> names_;
  std::size_t depth_ = 0;
  std::string error_;
};

template <class J>
Result<J> parse_strict(std::string_view text, Duplicates duplicates) {
  // RFC 8259 lets a reader skip a byte order mark; ours treats it as the stray bytes it is.
  if (text.starts_with("\xEF\xBB\xBF")) return fail("byte order mark before the JSON text");
  // A NUL byte is never part of JSON text, and the lexer would take it for the end of input.
  if (auto nul = text.find('\0'); nul != std::string_view::npos)
    return fail("NUL byte at offset " + std::to_string(nul));
  J root;
  StrictSax<J> sax(root, duplicates);
  bool parsed = false;
  try {
    parsed = J::sax_parse(text, &sax, nlohmann::json::input_format_t::json, true, false);
  } catch (const std::exception& ex) {
    return fail(std::string("invalid JSON: ") + ex.what());
  }
  if (!parsed) return fail(sax.error().empty() ? std::string("invalid JSON") : sax.error());
  return root;
}

}  // namespace

Result<Json> parse_json(std::string_view text, Duplicates duplicates) {
  return parse_strict<Json>(text, duplicates);
}

Result<Value> parse_ordered_json(std::string_view text, Duplicates duplicates) {
  return parse_strict<Value>(text, duplicates);
}

}  // namespace rz
