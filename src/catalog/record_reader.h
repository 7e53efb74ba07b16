// Reading records out of a JSON tree: shared by the catalog and the signed envelope.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "catalog/document.h"
#include "core/result.h"

namespace rz::catalog::reader {

Result<std::string> text(const JsonNode& node, std::string_view field);
// Null reads as absent.
Result<std::optional<std::string>> optional_text(const JsonNode& node, std::string_view field);
// A plain integer from 0 to 2^64-1: no sign, fraction or exponent.
Result<std::uint64_t> unsigned_integer(const JsonNode& node, std::string_view field);
Result<std::optional<std::uint64_t>> optional_unsigned_integer(const JsonNode& node, std::string_view field);
Result<bool> boolean(const JsonNode& node, std::string_view field);

// Walks an object's members for a record with the declared field names: `visit(index, value)`
// runs once per declared field found, undeclared members are skipped, a declared field given
// twice fails, and afterwards the first missing required field (in declaration order) fails.
template <std::size_t N, class Visit>
Status read_record(const JsonNode& node, std::string_view record, const std::string_view (&fields)[N],
                   const bool (&required)[N], Visit&& visit) {
  if (node.kind != JsonNode::Kind::Object) return fail("invalid type: expected " + std::string(record));
  bool seen[N] = {};
  for (std::size_t m = 0; m < node.keys.size(); ++m) {
    const std::string& key = node.keys[m];
    for (std::size_t f = 0; f < N; ++f) {
      if (key != fields[f]) continue;
      if (seen[f]) return fail("duplicate field `" + key + "`");
      seen[f] = true;
      RZ_CHECK(visit(f, node.items[m]));
      break;
    }
  }
  for (std::size_t f = 0; f < N; ++f) {
    if (required[f] && !seen[f]) return fail("missing field `" + std::string(fields[f]) + "`");
  }
  return ok();
}

}  // namespace rz::catalog::reader
