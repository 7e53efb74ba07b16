#include "presets/startup.h"

#include "app/app_handle.h"
#include "core/crypto.h"
#include "presets/link.h"

namespace rz::presets {

Value to_value(const StartupPresets& presets) {
  Value out = Value::object();
  out["clipboard"] = presets.clipboard ? Value(*presets.clipboard) : Value(nullptr);
  out["clipboardId"] = presets.clipboard_id ? Value(*presets.clipboard_id) : Value(nullptr);
  out["links"] = Value::array();
  for (const std::string& link : presets.links) out["links"].push_back(link);
  return out;
}

StartupPresets take_startup_presets(const app::AppHandle& app) {
  app::Inbox& inbox = app.inbox();
  StartupPresets presets;
  // Only the first call goes on: a page that reloads gets the empty value, and later links
  // reach it as events.
  if (inbox.handed_out.exchange(true)) return presets;

  // A clipboard that cannot be read holds no link. A read that throws must not end the job
  // here either: the inbox would stay open with nobody left to take its links.
  try {
    auto text = app.ports().clipboard.read_text();
    if (text && *text) {
      if (auto link = parse_preset_link(**text)) {
        presets.clipboard_id = sha256_hex(*link);
        presets.clipboard = std::move(*link);
      }
    }
  } catch (...) {
    presets.clipboard.reset();
    presets.clipboard_id.reset();
  }

  std::lock_guard lock(inbox.lock);
  if (inbox.pending) presets.links = std::move(*inbox.pending);
  inbox.pending.reset();
  return presets;
}

}  // namespace rz::presets
