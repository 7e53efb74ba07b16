// The JSON tree the catalog's record readers walk. Unlike the core reader it keeps every member
// of an object, repeated names included, in document order: a record refuses a declared field
// given twice, while an `assets` map lets the later entry win. Each node knows its place, so that
// a record's refusal can say where it stands.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/parse_error.h"

namespace rz::catalog {

struct JsonNode {
  enum class Kind { Null, Boolean, Unsigned, Negative, Float, String, Array, Object };
  Kind kind = Kind::Null;
  bool boolean = false;
  std::uint64_t number = 0;       // Unsigned only
  std::string text;               // String only
  std::vector<std::string> keys;  // Object: member names, parallel to `items`
  std::vector<JsonNode> items;    // Array elements, or Object member values
  // Where the node stands: a member of an object at its name, any other at its first byte.
  TextPosition at;

  bool is_null() const { return kind == Kind::Null; }
};

// Exactly one JSON value (white space around it allowed, no byte order mark), nested at most
// 128 levels deep. The error says where the reader stopped.
ParseResult<JsonNode> read_json_document(std::string_view text);

}  // namespace rz::catalog
