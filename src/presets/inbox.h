// Preset links from the command line. (Placeholder until preset links are built: no argument is
// taken as a link yet.)
#pragma once

#include <string>
#include <vector>

namespace rz::presets {

// The inbox's first pending list: the one command-line argument when it is a valid preset link
// (trimmed), else empty.
std::vector<std::string> startup_links(const std::vector<std::string>& args);

}  // namespace rz::presets

namespace rz::app {
class AppHandle;
}

namespace rz::presets {

// The arguments a second start of the program handed over: its preset links go to the page
// (the "preset-links" event) or wait in the inbox.
void deliver_preset_links(const app::AppHandle& app, const std::vector<std::string>& args);

}  // namespace rz::presets
