#include "shell/config.h"

namespace rz::shell {

std::string_view version() { return RAZOZUZ_VERSION; }

}  // namespace rz::shell
