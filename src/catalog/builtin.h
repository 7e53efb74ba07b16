// The catalog built into the program.
#pragma once

#include <string_view>

#include "catalog/records.h"

namespace rz::catalog {

// The built-in catalog document: revision 2, five applications.
extern const std::string_view BUILTIN_CATALOG;

// The built-in catalog read. A program whose own catalog does not read stops here, saying why.
Catalog read_builtin_catalog();

}  // namespace rz::catalog
