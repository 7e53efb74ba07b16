#include "lib/commands/commands.h"

namespace rz::lib::cmd {

Reply startup_presets(const AppHandle&) { return not_built(); }

}  // namespace rz::lib::cmd
