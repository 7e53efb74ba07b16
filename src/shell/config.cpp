#include "shell/config.h"

namespace rz::shell {

std::string_view version() { return app::PROGRAM_VERSION; }

}  // namespace rz::shell
