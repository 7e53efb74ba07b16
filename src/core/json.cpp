#include "core/json.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace rz {
namespace {

// Deeper documents are refused: nothing the program reads nests this far, and walking a
// deeper tree recursively (printing it, for one) could exhaust the stack.
constexpr std::size_t MAX_DEPTH = 1000;

// The reason in an exception of nlohmann's reader, without its name and its own place (which
// counts columns in bytes): "syntax error while parsing value - unexpected ']'; ...".
std::string reason_of(const std::exception& error) {
  std::string_view what = error.what();
  if (what.starts_with("[json.exception.")) {
    if (auto end = what.find("] "); end != std::string_view::npos) what.remove_prefix(end + 2);
  }
  if (what.starts_with("parse error")) {
    if (auto end = what.find(": "); end != std::string_view::npos) what.remove_prefix(end + 2);
  }
  return std::string(what);
}

// Where the string whose closing quote stands at `closing` begins: the nearest quote before it
// that no backslash escapes (inside a JSON string every quote is escaped).
std::size_t opening_quote(std::string_view text, std::size_t closing) {
  for (std::size_t at = closing; at-- > 0;) {
    if (text[at] != '"') continue;
    std::size_t backslashes = 0;
    while (backslashes < at && text[at - 1 - backslashes] == '\\') ++backslashes;
    if (backslashes % 2 == 0) return at;
  }
  return 0;
}

// Builds the value through nlohmann's DOM builder while checking names per object. Without a
// rule every repeated name is allowed (the last one wins) and no names are tracked.
template <class J>
class StrictSax {
 public:
  using number_integer_t = typename J::number_integer_t;
  using number_unsigned_t = typename J::number_unsigned_t;
  using number_float_t = typename J::number_float_t;
  using string_t = typename J::string_t;
  using binary_t = typename J::binary_t;

  StrictSax(J& root, const CountedText& input, const UniqueMember* unique)
      : dom_(root, false), input_(input), unique_(unique) {}

  bool null() { return dom_.null(); }
  bool boolean(bool v) { return dom_.boolean(v); }
  bool number_integer(number_integer_t v) { return dom_.number_integer(v); }
  bool number_unsigned(number_unsigned_t v) { return dom_.number_unsigned(v); }
  bool number_float(number_float_t v, const string_t& s) { return dom_.number_float(v, s); }
  bool string(string_t& v) { return dom_.string(v); }
  bool binary(binary_t& v) { return dom_.binary(v); }

  bool start_object(std::size_t n) {
    if (!enter(true)) return false;
    return dom_.start_object(n);
  }
  bool key(string_t& name) {
    if (unique_) {
      Frame& frame = frames_.back();
      if (!frame.names.insert(name).second && (*unique_)(std::span<const std::string>(path_), name)) {
        // The reader has just taken the name's closing quote.
        const std::size_t begin = opening_quote(input_.text(), input_.taken() - 1);
        error_ = ParseError("duplicate object member name \"" + name + "\"", position_in(input_.text(), begin));
        return false;
      }
      frame.key = name;
    }
    return dom_.key(name);
  }
  bool end_object() {
    leave();
    return dom_.end_object();
  }
  bool start_array(std::size_t n) {
    if (!enter(false)) return false;
    return dom_.start_array(n);
  }
  bool end_array() {
    leave();
    return dom_.end_array();
  }

  bool parse_error(std::size_t read, const std::string&, const nlohmann::detail::exception& ex) {
    error_ = json_syntax_error(input_.text(), read, ex);
    return false;
  }

  const std::optional<ParseError>& error() const { return error_; }

 private:
  struct Frame {
    bool object;
    std::set<std::string, std::less<>> names;
    std::string key;
  };

  bool enter(bool object) {
    if (++depth_ > MAX_DEPTH) {
      // The reader has just taken the bracket that opens one level too many.
      error_ = ParseError("nesting deeper than " + std::to_string(MAX_DEPTH) + " levels",
                          position_in(input_.text(), input_.taken() - 1));
      return false;
    }
    if (unique_) {
      if (!frames_.empty()) path_.push_back(frames_.back().object ? frames_.back().key : "[]");
      frames_.push_back(Frame{object, {}, {}});
    }
    return true;
  }
  void leave() {
    --depth_;
    if (unique_) {
      frames_.pop_back();
      if (!frames_.empty()) path_.pop_back();
    }
  }

  nlohmann::detail::json_sax_dom_parser<J> dom_;
  const CountedText& input_;
  const UniqueMember* unique_;
  std::vector<Frame> frames_;
  std::vector<std::string> path_;
  std::size_t depth_ = 0;
  std::optional<ParseError> error_;
};

template <class J>
ParseResult<J> parse_strict(std::string_view text, const UniqueMember* unique) {
  J root;
  CountedText input(text);
  StrictSax<J> sax(root, input, unique);
  RZ_CHECK(input.sax_parse<J>(sax));
  return root;
}

const UniqueMember* rule_for(Duplicates duplicates) {
  static const UniqueMember every = [](std::span<const std::string>, std::string_view) { return true; };
  return duplicates == Duplicates::Refuse ? &every : nullptr;
}

}  // namespace

std::optional<ParseError> CountedText::refused_before_reading() const {
  if (text_.starts_with("\xEF\xBB\xBF")) return ParseError("byte order mark before the JSON text", TextPosition{});
  if (auto nul = text_.find('\0'); nul != std::string_view::npos)
    return ParseError("NUL byte", position_in(text_, nul));
  return std::nullopt;
}

ParseError CountedText::thrown(const std::exception& error) const {
  return ParseError("invalid JSON: " + reason_of(error), position_in(text_, taken()));
}

ParseError json_syntax_error(std::string_view text, std::size_t read, const std::exception& error) {
  // The count includes the byte the reader stopped at (the end of the text counting one).
  return ParseError(reason_of(error), position_in(text, read == 0 ? 0 : read - 1));
}

ParseResult<Json> parse_json(std::string_view text, Duplicates duplicates) {
  return parse_strict<Json>(text, rule_for(duplicates));
}

ParseResult<Value> parse_ordered_json(std::string_view text, Duplicates duplicates) {
  return parse_strict<Value>(text, rule_for(duplicates));
}

ParseResult<Json> parse_json_unique(std::string_view text, const UniqueMember& unique) {
  return parse_strict<Json>(text, &unique);
}

namespace {

// nlohmann's DOM builder behind a depth count: a container past the limit is read to its end
// without building anything, stands as null in the value, and where it was is recorded.
class CappedSax {
 public:
  using number_integer_t = Json::number_integer_t;
  using number_unsigned_t = Json::number_unsigned_t;
  using number_float_t = Json::number_float_t;
  using string_t = Json::string_t;
  using binary_t = Json::binary_t;

  CappedSax(Json& root, std::size_t limit, CappedJson& out) : dom_(root, false), limit_(limit), out_(out) {}

  bool null() {
    return scalar([&] { return dom_.null(); });
  }
  bool boolean(bool v) {
    return scalar([&] { return dom_.boolean(v); });
  }
  bool number_integer(number_integer_t v) {
    return scalar([&] { return dom_.number_integer(v); });
  }
  bool number_unsigned(number_unsigned_t v) {
    return scalar([&] { return dom_.number_unsigned(v); });
  }
  bool number_float(number_float_t v, const string_t& s) {
    return scalar([&] { return dom_.number_float(v, s); });
  }
  bool string(string_t& v) {
    return scalar([&] { return dom_.string(v); });
  }
  bool binary(binary_t& v) {
    return scalar([&] { return dom_.binary(v); });
  }

  bool start_object(std::size_t n) {
    return open(true, [&] { return dom_.start_object(n); });
  }
  bool key(string_t& name) {
    if (skipping()) return true;
    if (!path_.empty()) path_.back() = name;
    return dom_.key(name);
  }
  bool end_object() {
    return close([&] { return dom_.end_object(); });
  }
  bool start_array(std::size_t n) {
    return open(false, [&] { return dom_.start_array(n); });
  }
  bool end_array() {
    return close([&] { return dom_.end_array(); });
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

 private:
  bool skipping() const { return skipped_at_ != 0; }

  template <class F>
  bool scalar(F&& build) {
    return skipping() ? true : build();
  }
  template <class F>
  bool open(bool object, F&& build) {
    ++depth_;
    if (skipping()) return true;
    if (depth_ > limit_) {
      if (!out_.too_deep) {
        out_.too_deep = true;
        for (std::size_t i = 0; i < path_.size() && i < CAPPED_PATH_LENGTH; ++i) out_.too_deep_at.push_back(path_[i]);
      }
      skipped_at_ = depth_;
      return true;
    }
    path_.push_back(object ? std::string() : std::string("[]"));
    return build();
  }
  template <class F>
  bool close(F&& build) {
    if (skipping()) {
      const bool done = depth_ == skipped_at_;
      --depth_;
      if (!done) return true;
      skipped_at_ = 0;
      return dom_.null();  // in place of the container left out
    }
    --depth_;
    path_.pop_back();
    return build();
  }

  nlohmann::detail::json_sax_dom_parser<Json> dom_;
  std::size_t limit_;
  CappedJson& out_;
  std::size_t depth_ = 0;
  std::size_t skipped_at_ = 0;  // the depth of the container being left out, 0 when none
  // One entry per open container: the member being read ("[]" inside an array).
  std::vector<std::string> path_;
};

}  // namespace

CappedJson parse_json_capped(std::string_view text, std::size_t limit) {
  CappedJson out;
  Json root;
  CappedSax sax(root, limit, out);
  bool parsed = false;
  try {
    parsed = Json::sax_parse(text, &sax, nlohmann::json::input_format_t::json, true, false);
  } catch (const std::exception&) {
    parsed = false;
  }
  if (!parsed) {
    // Text that is no JSON is answered as such, however deep it went.
    out.too_deep = false;
    out.too_deep_at.clear();
  }
  out.value = parsed ? std::move(root) : Json(Json::value_t::discarded);
  return out;
}

}  // namespace rz
