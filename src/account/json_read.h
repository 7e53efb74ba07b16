// Reading a service answer or a stored record as JSON where a few member names must not repeat
// and every other member may be anything (a repeated one of those: the last wins).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/json.h"
#include "core/result.h"

namespace rz::account {

// Whether member `name` of the object at `path` must appear at most once. `path` names the
// containers leading to the object from the root: the member name for a member's value, "[]"
// for an array element; the root object's path is empty.
using UniqueMember = std::function<bool(std::span<const std::string> path, std::string_view name)>;

// One JSON value with the same rules as `parse_json` (no byte order mark, UTF-8, finite
// numbers, bounded nesting), refusing a repeated member that `unique` names.
Result<Json> parse_json_unique(std::string_view text, const UniqueMember& unique);

// A JSON number that is a non-negative integer fitting in 64 bits (a fraction, a negative
// number, a number written with a fraction or exponent, or a string gives none).
std::optional<std::uint64_t> json_u64(const Json& value);

}  // namespace rz::account
