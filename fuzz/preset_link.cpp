// Preset links on any text: an accepted link is the trimmed input, starts with the prefix, and
// is accepted again unchanged.
#include <cstddef>
#include <cstdint>
#include <string>

#include "check.h"
#include "presets/link.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input = rz::fuzz::as_text(data, size);
  auto link = rz::presets::parse_preset_link(input);
  if (!link) return 0;
  if (input.size() > rz::presets::PRESET_LINK_LIMIT) rz::fuzz::finding("longer than the limit", input);
  if (!link->starts_with(rz::presets::PRESET_LINK_PREFIX) || link->size() == rz::presets::PRESET_LINK_PREFIX.size())
    rz::fuzz::finding("no prefix or nothing after it: " + *link, input);
  if (input.find(*link) == std::string_view::npos) rz::fuzz::finding("not a part of the input: " + *link, input);
  auto again = rz::presets::parse_preset_link(*link);
  if (!again || *again != *link) rz::fuzz::finding("not stable: " + *link, input);
  return 0;
}
