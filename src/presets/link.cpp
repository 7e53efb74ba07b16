#include "presets/link.h"

#include "core/text.h"

namespace rz::presets {
namespace {

// C0 controls and the space, DEL and the C1 controls, and the other White_Space characters.
bool refused_in_link(char32_t c) { return c <= 0x20 || (c >= 0x7F && c <= 0x9F) || is_unicode_white_space(c); }

}  // namespace

std::optional<std::string> parse_preset_link(std::string_view text) {
  if (text.size() > PRESET_LINK_LIMIT || !is_valid_utf8(text)) return std::nullopt;
  const std::string_view link = trim_unicode_white_space(text);
  if (!link.starts_with(PRESET_LINK_PREFIX) || link.size() == PRESET_LINK_PREFIX.size()) {
    return std::nullopt;
  }
  auto rest = decode_utf8(link.substr(PRESET_LINK_PREFIX.size()));
  if (!rest) return std::nullopt;
  for (char32_t c : *rest) {
    if (refused_in_link(c)) return std::nullopt;
  }
  return std::string(link);
}

}  // namespace rz::presets
