// Reading records out of a JSON tree: shared by the catalog and the signed envelope. A refusal
// stands at the node it is about (a member at its name, a record missing a field at the record).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "catalog/document.h"
#include "core/parse_error.h"
#include "core/result.h"

namespace rz::catalog::reader {

ParseResult<std::string> text(const JsonNode& node, std::string_view field);
// Null reads as absent.
ParseResult<std::optional<std::string>> optional_text(const JsonNode& node, std::string_view field);
// A plain integer from 0 to 2^64-1: no sign, fraction or exponent.
ParseResult<std::uint64_t> unsigned_integer(const JsonNode& node, std::string_view field);
ParseResult<std::optional<std::uint64_t>> optional_unsigned_integer(const JsonNode& node, std::string_view field);
ParseResult<bool> boolean(const JsonNode& node, std::string_view field);

// Walks an object's members for a record with the declared field names: `visit(index, value)`
// runs once per declared field found, undeclared members are skipped, a declared field given
// twice fails, and afterwards the first missing required field (in declaration order) fails.
template <std::size_t N, class Visit>
ParseStatus read_record(const JsonNode& node, std::string_view record, const std::string_view (&fields)[N],
                        const bool (&required)[N], Visit&& visit) {
  if (node.kind != JsonNode::Kind::Object)
    return parse_failure("invalid type: expected " + std::string(record), node.at);
  bool seen[N] = {};
  for (std::size_t m = 0; m < node.keys.size(); ++m) {
    const std::string& key = node.keys[m];
    for (std::size_t f = 0; f < N; ++f) {
      if (key != fields[f]) continue;
      if (seen[f]) return parse_failure("duplicate field `" + key + "`", node.items[m].at);
      seen[f] = true;
      RZ_CHECK(visit(f, node.items[m]));
      break;
    }
  }
  for (std::size_t f = 0; f < N; ++f) {
    if (required[f] && !seen[f]) return parse_failure("missing field `" + std::string(fields[f]) + "`", node.at);
  }
  return {};
}

}  // namespace rz::catalog::reader
