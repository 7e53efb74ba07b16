#include "catalog/directory.h"

#include <stdexcept>

#include "app/app_handle.h"
#include "catalog/builtin.h"
#include "catalog/cli_registry.h"

namespace rz::catalog {
namespace {

std::shared_ptr<const Directory> registered(const app::AppHandle& app) {
  auto directory = app.directory();
  // Start-up registers the directory before it serves any command.
  if (!directory) throw std::logic_error("the catalog is read before it is registered");
  return directory;
}

}  // namespace

std::shared_ptr<Directory> builtin_directory() {
  Catalog catalog = read_builtin_catalog();
  replace_cli_registry(cli_specs_of(catalog.apps));
  return std::make_shared<Directory>(std::move(catalog));
}

std::vector<App> visible_apps(const Catalog& catalog) {
  std::vector<App> apps;
  for (const App& app : catalog.apps) {
    if (!app.hidden) apps.push_back(app);
  }
  return apps;
}

std::vector<App> visible_apps(const app::AppHandle& app) {
  return registered(app)->read([](const Catalog& catalog) { return visible_apps(catalog); });
}

Result<App> lookup_app(const app::AppHandle& app, const AppId& id) {
  auto found = registered(app)->read([&id](const Catalog& catalog) -> std::optional<App> {
    for (const App& entry : catalog.apps) {
      if (entry.id == id && !entry.hidden) return entry;
    }
    return std::nullopt;
  });
  if (!found) return fail(APP_NOT_FOUND_MESSAGE);
  return std::move(*found);
}

std::optional<std::string> instruction_file(const App& app) {
  if (app.kind != Kind::Cli) return std::nullopt;
  std::string name = app.id.is(Builtin::Claude) ? "CLAUDE.md" : "AGENTS.md";
  if (app.instruction_file) name = *app.instruction_file;
  if (name == "AGENTS.md" || name == "CLAUDE.md" || name == "GEMINI.md") return name;
  return std::nullopt;
}

std::optional<Asset> platform_asset(const App& app, std::string_view native_arch) {
  auto it = app.assets.find("windows-" + std::string(app.id.build_arch(native_arch)));
  if (it == app.assets.end()) return std::nullopt;
  return it->second;
}

}  // namespace rz::catalog
