#include "lib/commands/commands.h"

namespace rz::lib::cmd {

Reply sync_analytics(const AppHandle&, const std::string&, const std::string&) { return not_built(); }

}  // namespace rz::lib::cmd
