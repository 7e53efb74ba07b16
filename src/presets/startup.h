// What the page's `startup_presets` call gets: the clipboard's preset link, read once per run,
// and the links that waited in the inbox.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/json.h"

namespace rz::app {
class AppHandle;
}

namespace rz::presets {

struct StartupPresets {
  std::optional<std::string> clipboard;     // the trimmed link found on the clipboard
  std::optional<std::string> clipboard_id;  // SHA-256 hex of `clipboard`; present exactly with it
  std::vector<std::string> links;           // the inbox's links, in the order they arrived

  bool operator==(const StartupPresets&) const = default;
};

// {"clipboard","clipboardId","links"} in that order; nulls written, no key left out.
Value to_value(const StartupPresets& presets);

// The first call of the run reads the clipboard and closes the inbox, taking its links; every
// later call answers the empty value without touching either. Blocking: it may wait on the
// system clipboard.
StartupPresets take_startup_presets(const app::AppHandle& app);

}  // namespace rz::presets
