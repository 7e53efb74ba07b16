#include "app/messages.h"
#include "catalog/directory.h"
#include "cli/install.h"
#include "cli/probe.h"
#include "lib/commands/commands.h"
#include "lib/config_status.h"

namespace rz::lib::cmd {

Reply detect(const AppHandle& app, const std::string& id) {
  catalog::App record = RZ_TRY(catalog::lookup_app(app, id));
  Json result;
  if (record.kind == "desktop") {
    // Codex App and WorkBuddy have no installer for this system: not installed and not
    // installable, so the page offers the vendor's own download instead.
    result = Json::object();
    result["canInstall"] = false;
    result["source"] = "desktop";
    result["version"] = nullptr;
  } else {
    cli::CliStatus status = RZ_TRY(cli::detect_cli(cli::system_of(app), id));
    result = cli::to_json(status);
  }
  if (id == "codex" || id == "codex-app" || id == "claude" || id == "workbuddy") {
    auto config = detect_config_status(app, id);
    if (!config) {
      result["configError"] = config.error();
      return to_value(result);
    }
    // The answer's own members stay in byte order; the status keeps the order it was built in.
    result["config"] = nullptr;
    Value answer = to_value(result);
    answer["config"] = std::move(*config);
    return answer;
  }
  return to_value(result);
}

}  // namespace rz::lib::cmd
