// Preset links: "razozuz://preset?" followed by parameters that the page reads and applies.
// The native side only decides whether a text is a well-formed link; it never looks inside.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace rz::presets {

inline constexpr std::string_view PRESET_LINK_PREFIX = "razozuz://preset?";
// Longest accepted text, in UTF-8 bytes, counted before trimming.
inline constexpr std::size_t PRESET_LINK_LIMIT = 8192;

// The trimmed link, or none: at most 8192 bytes before trimming, well-formed UTF-8, Unicode
// white space trimmed from both ends, the exact prefix followed by at least one character, and
// no control character or white space after the prefix.
std::optional<std::string> parse_preset_link(std::string_view text);

}  // namespace rz::presets
