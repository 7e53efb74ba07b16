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

using rz::parse_json_unique;
using rz::UniqueMember;

// A JSON number that is a non-negative integer fitting in 64 bits (a fraction, a negative
// number, a number written with a fraction or exponent, or a string gives none).
std::optional<std::uint64_t> json_u64(const Json& value);

}  // namespace rz::account
