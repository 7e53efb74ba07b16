#include "lib/commands/commands.h"

namespace rz::lib::cmd {

Reply razozuz_gpt_models(const AppHandle&) { return not_built(); }

Reply check_models(const AppHandle&, const std::string&, const OptText&) { return not_built(); }

Reply session(const AppHandle&) { return not_built(); }

Reply logout(const AppHandle&) { return not_built(); }

Reply login(const AppHandle&, const std::string&, const std::string&) { return not_built(); }

}  // namespace rz::lib::cmd
