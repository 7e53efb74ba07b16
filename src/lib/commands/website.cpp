#include <string>

#include "app/endpoints.h"
#include "catalog/directory.h"
#include "lib/commands/commands.h"

namespace rz::lib::cmd {
namespace {

// The fixed pages of the service; other ids open the catalog application's homepage.
std::optional<std::string> fixed_page(const std::string& id) {
  const std::string site(app::WEBSITE_ORIGIN);
  if (id == "ent") return "https://" + std::string(app::ENT_HOST);
  if (id == "console") return site + "/console";
  if (id == "home") return site + "/";
  if (id == "keys") return site + "/console/api-keys";
  if (id == "help") return site + "/console/docs/claudecode";
  return std::nullopt;
}

}  // namespace

Reply website(const AppHandle& app, const std::string& id) {
  auto address = fixed_page(id);
  if (!address) address = RZ_TRY(catalog::lookup_app(app, id)).homepage;
  if (!app.ports().opener.open_url(*address)) return fail("无法打开默认浏览器。");
  return Value(nullptr);
}

}  // namespace rz::lib::cmd
