// The TOML grammar behind TomlDocument (internal to the documents folder).
#pragma once

#include <string_view>
#include <vector>

#include "config/documents/toml_document.h"

namespace rz::config {

// Fills `root` (an empty node) and `sections` from `text`; fails on anything that is not
// TOML 1.0.
Status parse_toml_text(std::string_view text, TomlNode& root, std::vector<TomlSection>& sections);

}  // namespace rz::config
