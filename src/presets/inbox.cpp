#include "presets/inbox.h"

namespace rz::presets {

std::vector<std::string> startup_links(const std::vector<std::string>&) { return {}; }

}  // namespace rz::presets

namespace rz::presets {

void deliver_preset_links(const app::AppHandle&, const std::vector<std::string>&) {}

}  // namespace rz::presets
