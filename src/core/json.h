// JSON values. `Json` keeps object members in byte order of their names (what the program
// writes for objects it builds at run time); `Value` keeps them in insertion order (documents
// whose member order is fixed, and command replies, which may hold either).
#pragma once

#include <cstddef>
#include <functional>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/parse_error.h"
#include "core/result.h"

namespace rz {

using Json = nlohmann::json;
using Value = nlohmann::ordered_json;

// A byte-ordered object as a reply value, keeping its byte order.
inline Value to_value(const Json& j) { return Value::parse(j.dump()); }

// What the strict reader does with a name repeated within one object.
enum class Duplicates {
  Allow,   // the last member wins
  Refuse,  // the document is refused
};

// Exactly one JSON value (RFC 8259), JSON white space around it allowed. Refused besides what
// the grammar refuses: a byte order mark, ill-formed UTF-8 and unpaired surrogate escapes in
// strings, numbers beyond the range of a double (never turned into infinity), and nesting deeper
// than 1000 arrays and objects. Integers too large for 64 bits are read as doubles. The error
// names what is wrong and where the reader stopped (a repeated name: where it begins); callers
// choose the message the user sees.
ParseResult<Json> parse_json(std::string_view text, Duplicates duplicates);
ParseResult<Value> parse_ordered_json(std::string_view text, Duplicates duplicates);

// Whether member `name` of the object at `path` must appear at most once. `path` names the
// containers leading to the object from the root: the member name for a member's value, "[]"
// for an array element; the root object's path is empty.
using UniqueMember = std::function<bool(std::span<const std::string> path, std::string_view name)>;

// `parse_json` where only the members that `unique` names must not repeat (for any other the
// last one wins).
ParseResult<Json> parse_json_unique(std::string_view text, const UniqueMember& unique);

// A text handed to nlohmann's SAX reader that counts the bytes the reader takes, so that a
// handler can tell where each event stands. At an event the reader has taken the token up to
// its last byte; after a number, one byte more (the one that ended it).
class CountedText {
 public:
  explicit CountedText(std::string_view text) : text_(text), taken_(text.data()) {}

  std::string_view text() const { return text_; }
  std::size_t taken() const { return static_cast<std::size_t>(taken_ - text_.data()); }

  // `J::sax_parse` over the text, strict and without comments, as every strict reader of the
  // program runs it. Refused before reading: a byte order mark (RFC 8259 lets a reader skip one;
  // ours treats it as the stray bytes it is) and a NUL byte (never part of JSON text, and the
  // lexer would take it for the end of input). Refused where the reader stopped when it throws.
  // A handler that stops the reader names the reason through its `error()` where it has one;
  // "invalid JSON" otherwise.
  template <class J, class Sax>
  ParseStatus sax_parse(Sax& sax) {
    if (auto refused = refused_before_reading()) return std::unexpected(std::move(*refused));
    const char* begin = text_.data();
    bool parsed = false;
    try {
      parsed = J::sax_parse(Iterator{begin, &taken_}, Iterator{begin + text_.size(), &taken_}, &sax,
                            nlohmann::json::input_format_t::json, true, false);
    } catch (const std::exception& ex) {
      return std::unexpected(thrown(ex));
    }
    if (parsed) return {};
    if constexpr (requires { sax.error(); }) {
      if (sax.error()) return std::unexpected(*sax.error());
    }
    return parse_failure("invalid JSON");
  }

 private:
  std::optional<ParseError> refused_before_reading() const;
  // "invalid JSON: " and the exception's reason, where the reader stopped.
  ParseError thrown(const std::exception& error) const;

  struct Iterator {
    using iterator_category = std::forward_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    const char* at;
    const char** taken;

    reference operator*() const { return *at; }
    Iterator& operator++() {
      *taken = ++at;
      return *this;
    }
    Iterator operator++(int) {
      Iterator before = *this;
      ++*this;
      return before;
    }
    bool operator==(const Iterator& other) const { return at == other.at; }
  };

  std::string_view text_;
  const char* taken_;
};

// What nlohmann's reader reports to a SAX handler's `parse_error`: its reason, at the byte where
// it stopped (`read` is the count of bytes it had read then, the end of the text counting one).
ParseError json_syntax_error(std::string_view text, std::size_t read, const std::exception& error);

// The deepest nesting of arrays and objects accepted in a command's arguments from outside the
// program (the window's bridge, razozuz-invoke). Copying or printing a value walks it
// recursively, so a deeper one is refused before it is ever built.
inline constexpr std::size_t MAX_ARGUMENT_DEPTH = 512;

// JSON read as nlohmann's lenient reader does (the last of repeated names wins), except that
// nothing nested deeper than `limit` levels is built: the reader itself does not recurse, and a
// container past the limit is only checked for grammar and stands as null in the value.
struct CappedJson {
  Json value;  // discarded when the text is no JSON
  bool too_deep = false;
  // Where the limit was first passed: the member names leading there from the root ("[]" for
  // an array element), at most the first `CAPPED_PATH_LENGTH` of them.
  std::vector<std::string> too_deep_at;
};
inline constexpr std::size_t CAPPED_PATH_LENGTH = 4;
CappedJson parse_json_capped(std::string_view text, std::size_t limit);

}  // namespace rz
