// The registry of extra command-line tools: the applications a catalog adds besides Claude
// Code and Codex CLI, which the installer knows by itself. One list for the process, behind a
// readers-writer lock; every entry in it has passed `valid_cli_spec`.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/records.h"

namespace rz::catalog {

struct CliSpec {
  std::string id;       // the application id
  std::string bin;      // the command the package installs
  std::string package;  // the npm package, plain or "@scope/name"

  bool operator==(const CliSpec&) const = default;
};

// {id, bin, package} of the application when it has both `bin` and `package`.
std::optional<CliSpec> cli_spec(const App& app);

// The registry entries of a catalog's applications, in order: hidden applications and the two
// built-in command-line tools (the npm route of their record) left out.
std::vector<CliSpec> cli_specs_of(const std::vector<App>& apps);

// 1 to 100 bytes of ASCII letters, digits, "-", "." and "_", beginning with a letter or digit
// and not ending with ".".
bool valid_cli_name(std::string_view text);

// Whether the entry may enter the registry: name-part id and bin (bin without any "."), none
// of them a reserved command (node, npm, npx, claude, codex in any ASCII case), and a plain or
// scoped package name.
bool valid_cli_spec(const CliSpec& spec);

// Replaces the registry's list with the valid entries of `specs`, in their order.
void replace_cli_registry(std::vector<CliSpec> specs);

// `replace_cli_registry` of `cli_specs_of` over the catalog's applications.
void apply_cli_specs(const Catalog& catalog);

// A copy of the first entry with this id (compared byte for byte).
std::optional<CliSpec> find_cli_spec(std::string_view id);

// A copy of the whole list.
std::vector<CliSpec> cli_registry_entries();

}  // namespace rz::catalog
