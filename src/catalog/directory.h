// The catalog's managed state. (Placeholder until the catalog is built.)
#pragma once

#include <memory>

namespace rz::catalog {

class Directory {};

// The directory of the catalog built into the program.
std::shared_ptr<Directory> builtin_directory();

}  // namespace rz::catalog
