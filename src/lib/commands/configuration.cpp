#include "lib/commands/commands.h"

namespace rz::lib::cmd {

Reply configure(const AppHandle&, const std::string&, const std::string&, const OptText&, const OptText&, const OptText&, bool) { return not_built(); }

}  // namespace rz::lib::cmd
