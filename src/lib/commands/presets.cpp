#include "lib/commands/commands.h"
#include "presets/startup.h"

namespace rz::lib::cmd {

// The clipboard read may block, so the body runs on the blocking pool; a job that dies answers
// the empty value, since this command never fails.
Reply startup_presets(const AppHandle& app) {
  auto presets = app.runtime().run_blocking([&app] { return presets::take_startup_presets(app); });
  return presets::to_value(presets.value_or(presets::StartupPresets{}));
}

}  // namespace rz::lib::cmd
