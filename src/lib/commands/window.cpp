#include "lib/commands/commands.h"

namespace rz::lib::cmd {

Reply install_guide(const AppHandle&, const std::string&, bool) { return not_built(); }

Reply desktop_running(const AppHandle&, const std::string&) { return not_built(); }

Reply quit_after_install(const AppHandle&, const std::string&) { return not_built(); }

Reply restart_desktop(const AppHandle&, const std::string&) { return not_built(); }

Reply launch(const AppHandle&, const std::string&, const OptText&, bool) { return not_built(); }

}  // namespace rz::lib::cmd
