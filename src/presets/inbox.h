// Preset links from the command line and from a second start of the program. Links wait in
// the inbox until the page's first `startup_presets` call takes them; later ones go to the page
// as the "preset-links" event.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace rz::app {
class AppHandle;
}

namespace rz::presets {

inline constexpr std::string_view PRESET_LINKS_EVENT = "preset-links";

// The inbox's first pending list, from the program's arguments after the program name: the one
// argument, trimmed, when there is exactly one and it is a preset link; else empty.
std::vector<std::string> startup_links(const std::vector<std::string>& args);

// The command line of a second start of the program, its program path first: with exactly one
// argument after it that is a preset link, the link is appended to the inbox while the inbox is
// pending, or else sent to the page as "preset-links" [link]. In every case window "main" is
// then shown, unminimised when minimised, and focused, on the main thread. Nothing fails.
void deliver_preset_links(const app::AppHandle& app, const std::vector<std::string>& args);

}  // namespace rz::presets
