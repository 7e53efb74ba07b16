// The catalog built into the program.
#pragma once

#include <string_view>

namespace rz::catalog {

// The built-in catalog document: revision 2, five applications.
extern const std::string_view BUILTIN_CATALOG;

}  // namespace rz::catalog
