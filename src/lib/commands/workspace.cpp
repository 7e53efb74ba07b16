#include "lib/commands/commands.h"

namespace rz::lib::cmd {

Reply open_workspace(const AppHandle&) { return not_built(); }

Reply set_workspace_enabled(const AppHandle&, bool) { return not_built(); }

Reply workspace_info(const AppHandle&) { return not_built(); }

}  // namespace rz::lib::cmd
