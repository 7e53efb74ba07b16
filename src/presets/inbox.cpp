#include "presets/inbox.h"

#include <optional>

#include "app/app_handle.h"
#include "presets/link.h"

namespace rz::presets {

std::vector<std::string> startup_links(const std::vector<std::string>& args) {
  if (args.size() != 1) return {};
  // parse_preset_link refuses text that is not well-formed UTF-8.
  if (auto link = parse_preset_link(args.front())) return {std::move(*link)};
  return {};
}

void deliver_preset_links(const app::AppHandle& app, const std::vector<std::string>& args) {
  std::optional<std::string> link;
  if (args.size() == 2) link = parse_preset_link(args[1]);
  if (link) {
    bool filed = false;
    {
      app::Inbox& inbox = app.inbox();
      std::lock_guard lock(inbox.lock);
      if (inbox.pending) {
        inbox.pending->push_back(*link);
        filed = true;
      }
    }
    if (!filed) {
      try {
        app.emit(PRESET_LINKS_EVENT, Value::array({*link}));
      } catch (...) {
        // A refused event is dropped; the window still comes forward.
      }
    }
  }
  app::Ui& ui = app.ui();
  ui.post([&ui] {
    app::Window* main = ui.window("main");
    if (!main) return;
    (void)main->show();
    if (main->is_minimized()) (void)main->unminimize();
    (void)main->set_focus();
  });
}

}  // namespace rz::presets
