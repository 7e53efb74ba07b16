#include "presets/inbox.h"

namespace rz::presets {

std::vector<std::string> startup_links(const std::vector<std::string>&) { return {}; }

}  // namespace rz::presets
