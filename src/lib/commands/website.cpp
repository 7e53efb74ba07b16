#include <string>

#include "app/endpoints.h"
#include "app/messages.h"
#include "catalog/directory.h"
#include "lib/commands/commands.h"

namespace rz::lib::cmd {
namespace {

// The fixed pages of the service, by the name the page asks for; other ids open the catalog
// application's homepage.
std::optional<std::string> fixed_page(const std::string& name) {
  const std::string site(app::WEBSITE_ORIGIN);
  const std::pair<std::string_view, std::string> pages[] = {
      {"ent", "https://" + std::string(app::ENT_HOST)},
      {"console", site + "/console"},
      {"home", site + "/"},
      {"keys", site + "/console/api-keys"},
      {"help", site + "/console/docs/claudecode"},
  };
  for (const auto& [page, address] : pages) {
    if (page == name) return address;
  }
  return std::nullopt;
}

}  // namespace

Reply website(const AppHandle& app, const AppId& id) {
  auto address = fixed_page(id.text());
  if (!address) address = RZ_TRY(catalog::lookup_app(app, id)).homepage;
  if (!app.ports().opener.open_url(*address)) return fail(app::CANNOT_OPEN_BROWSER_MESSAGE);
  return Value(nullptr);
}

}  // namespace rz::lib::cmd
