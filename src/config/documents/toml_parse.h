// The TOML grammar behind TomlDocument (internal to the documents folder).
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "config/documents/toml_document.h"

namespace rz::config {

// Fills `root` (an empty node) and `sections` from `text`; fails on anything that is not
// TOML 1.0.
// Nodes are made in `arena`.
ParseStatus parse_toml_text(std::string_view text, TomlNode& root, std::vector<std::unique_ptr<TomlSection>>& sections,
                            TomlArena& arena);

// Reads the body of sections[index] again (from its header_end to its end, both offsets into
// `text`) into the section's table, whose entries from that body the caller has dropped;
// header lines met there become new sections after it. Fails on what a whole parse would
// refuse, and also on what the section can't tell on its own: an array of tables, or a value
// that runs past the body's end. After a failure only a whole parse gives a usable tree.
ParseStatus parse_toml_section(std::string_view text, std::vector<std::unique_ptr<TomlSection>>& sections,
                               std::size_t index, TomlArena& arena);

}  // namespace rz::config
