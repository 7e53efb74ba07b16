#include "lib/commands/commands.h"

namespace rz::lib::cmd {

Reply restore(const AppHandle&, const std::string&) { return not_built(); }

}  // namespace rz::lib::cmd
