#include "catalog/cli_registry.h"

#include <algorithm>
#include <mutex>
#include <shared_mutex>

#include "core/text.h"

namespace rz::catalog {
namespace {

struct Registry {
  std::shared_mutex lock;
  std::vector<CliSpec> entries;
};

Registry& registry() {
  static Registry instance;
  return instance;
}

bool is_ascii_alnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// npm's own commands, and the commands of the built-in applications.
bool is_reserved(std::string_view name) {
  const std::string lower = to_ascii_lower(name);
  return lower == "npm" || lower == "npx" || builtin_with_command(lower) != nullptr;
}

bool valid_package(std::string_view package) {
  if (!package.starts_with('@')) return valid_cli_name(package);
  std::string_view rest = package.substr(1);
  auto slash = rest.find('/');
  if (slash == std::string_view::npos) return false;
  return valid_cli_name(rest.substr(0, slash)) && valid_cli_name(rest.substr(slash + 1));
}

}  // namespace

std::optional<CliSpec> cli_spec(const App& app) {
  if (!app.bin || !app.package) return std::nullopt;
  return CliSpec{app.id.text(), *app.bin, *app.package};
}

std::vector<CliSpec> cli_specs_of(const std::vector<App>& apps) {
  std::vector<CliSpec> specs;
  for (const App& app : apps) {
    if (app.hidden || (app.id.builtin() && app.id.route() == InstallRoute::Npm)) continue;
    if (auto spec = cli_spec(app)) specs.push_back(std::move(*spec));
  }
  return specs;
}

bool valid_cli_name(std::string_view text) {
  if (text.empty() || text.size() > 100) return false;
  if (!is_ascii_alnum(text.front()) || text.back() == '.') return false;
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return is_ascii_alnum(c) || c == '-' || c == '.' || c == '_'; });
}

bool valid_cli_spec(const CliSpec& spec) {
  if (!valid_cli_name(spec.id)) return false;
  if (!valid_cli_name(spec.bin) || spec.bin.find('.') != std::string::npos) return false;
  if (is_reserved(spec.id) || is_reserved(spec.bin)) return false;
  return valid_package(spec.package);
}

void replace_cli_registry(std::vector<CliSpec> specs) {
  std::erase_if(specs, [](const CliSpec& spec) { return !valid_cli_spec(spec); });
  Registry& r = registry();
  std::unique_lock lock(r.lock);
  r.entries.swap(specs);
}

void apply_cli_specs(const Catalog& catalog) { replace_cli_registry(cli_specs_of(catalog.apps)); }

std::optional<CliSpec> find_cli_spec(std::string_view id) {
  Registry& r = registry();
  std::shared_lock lock(r.lock);
  for (const CliSpec& spec : r.entries) {
    if (spec.id == id) return spec;
  }
  return std::nullopt;
}

std::vector<CliSpec> cli_registry_entries() {
  Registry& r = registry();
  std::shared_lock lock(r.lock);
  return r.entries;
}

}  // namespace rz::catalog
