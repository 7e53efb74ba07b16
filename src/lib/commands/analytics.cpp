#include "lib/commands/commands.h"

namespace rz::lib::cmd {

// Only the main window's page counts views; the work is the shell's, on its main thread, and
// nothing waits for it.
Reply sync_analytics(const AppHandle& app, const std::string& window, const std::string& state) {
  if (window != "main") return Value(nullptr);
  app::Ui& ui = app.ui();
  ui.post([&ui, state] { (void)ui.show_analytics_page(state); });
  return Value(nullptr);
}

}  // namespace rz::lib::cmd
