/*
 * Turns an application id into its command and npm package, and builds the argument list for npm
 * from them. npm_install_args resolves the package first, then checks the version, then adds the
 * options that depend on the package's scope and on npm's own version. Nothing is run here, and
 * each refusal comes back as a message for the user.
 */
#include "cli/package.h"

#include "catalog/cli_registry.h"
#include "cli/messages.h"
#include "download/hosts.h"

namespace rz::cli {

std::string registry_address(bool mirror) {
  return "https://" + std::string(mirror ? download::NPM_MIRROR_HOST : download::NPM_REGISTRY_HOST) + "/";
}

// A built-in id whose route is not npm falls through to the registry lookup and fails if that has
// no entry for it.
Result<CliPackage> cli_package(const catalog::AppId& id) {
  if (id.builtin() && id.route() == catalog::InstallRoute::Npm) {
    return CliPackage{std::string(id.builtin()->command), std::string(id.builtin()->package)};
  }
  try {
    if (auto spec = catalog::find_cli_spec(id.text())) return CliPackage{spec->bin, spec->package};
  } catch (...) {
    // A registry that cannot be read is as good as one without the entry.
  }
  return fail(UNSUPPORTED_CLI_MESSAGE);
}

// None also covers a registry that throws while it is read; the caller cannot tell the two cases
// apart.
std::optional<std::string> package_for_bin(std::string_view bin) {
  try {
    for (const auto& spec : catalog::cli_registry_entries()) {
      if (spec.bin == bin) return spec.package;
    }
  } catch (...) {
  }
  return std::nullopt;
}

Result<std::vector<std::string>> npm_install_args(const catalog::AppId& id, std::string_view version, bool mirror,
                                                  const std::optional<Semver>& npm_version) {
  std::string package = RZ_TRY(cli_package(id)).package;
  auto target = parse_semver(version);
  if (!target) return fail(INVALID_VERSION_MESSAGE);
  // Only one exact release gets through: a tag such as "latest" already fails to parse, and
  // "1.2.3-beta" or "1.2.3+5" is refused here.
  if (!target->prerelease.empty() || !target->build.empty()) return fail(RELEASE_VERSION_NEEDED_MESSAGE);
  const std::string registry = registry_address(mirror);
  std::vector<std::string> args = {"install",
                                   "--global",
                                   "--include=optional",
                                   "--no-audit",
                                   "--no-fund",
                                   "--no-progress",
                                   "--fetch-retries=1",
                                   "--fetch-timeout=120000",
                                   "--logs-max=0",
                                   "--registry=" + registry,
                                   package + "@" + to_string(*target)};
  // npm prefers a registry configured for a scope over the general one, so a scoped package needs
  // both. "@scope/name" adds "--@scope:registry=" and the same address.
  if (auto slash = package.find('/'); slash != std::string::npos) {
    args.push_back("--" + package.substr(0, slash) + ":registry=" + registry);
  }
  // npm 12.0 is refused, and 12.1 or later gets the flag. For 11.x, or when npm's version is
  // unknown, the install goes ahead without it.
  if (id.is(catalog::Builtin::Claude) && npm_version && npm_version->major >= 12) {
    if (npm_version->major == 12 && npm_version->minor == 0) {
      return fail(NPM_TOO_OLD_FOR_CLAUDE_MESSAGE);
    }
    args.push_back("--allow-scripts=" + package);
  }
  return args;
}

}  // namespace rz::cli
