#include "catalog/directory.h"

namespace rz::catalog {

std::shared_ptr<Directory> builtin_directory() { return std::make_shared<Directory>(); }

}  // namespace rz::catalog
