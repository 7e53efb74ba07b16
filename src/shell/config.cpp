#include "shell/config.h"

#include "core/text.h"

namespace rz::shell {

std::string_view version() { return RAZOZUZ_VERSION; }

bool updater_enabled(std::string_view release_key) { return !trim_unicode_white_space(release_key).empty(); }

}  // namespace rz::shell
