#include "lib/commands/commands.h"

namespace rz::lib::cmd {

Reply latest(const AppHandle&, const std::string&, bool) { return not_built(); }

Reply catalog(const AppHandle&, bool) { return not_built(); }

}  // namespace rz::lib::cmd
