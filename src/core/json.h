// JSON values. `Json` keeps object members in byte order of their names (what the program
// writes for objects it builds at run time); `Value` keeps them in insertion order (documents
// whose member order is fixed, and command replies, which may hold either).
#pragma once

#include <nlohmann/json.hpp>

namespace rz {

using Json = nlohmann::json;
using Value = nlohmann::ordered_json;

// A byte-ordered object as a reply value, keeping its byte order.
inline Value to_value(const Json& j) { return Value::parse(j.dump()); }

}  // namespace rz
