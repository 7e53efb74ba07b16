#include "lib/commands/commands.h"

namespace rz::lib::cmd {

Reply update_self(const AppHandle&, const std::string&) { return not_built(); }

Reply check_update(const AppHandle&) { return not_built(); }

}  // namespace rz::lib::cmd
