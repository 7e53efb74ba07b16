#include "cli/install.h"

#include <chrono>

#include "app/progress.h"
#include "cli/entry.h"
#include "cli/messages.h"
#include "cli/package.h"
#include "cli/probe.h"
#include "cli/runner.h"
#include "platform/path_text.h"

namespace rz::cli {
namespace {

constexpr auto NPM_TIMEOUT = std::chrono::seconds(600);

// The record's minimum for a built-in tool; every other tool needs the current LTS's oldest.
std::uint64_t required_node_major(const catalog::AppId& id) {
  if (id.builtin() && id.builtin()->min_node != 0) return id.builtin()->min_node;
  return 18;
}

void stage(const app::AppHandle& app, const catalog::AppId& id, std::string_view text) {
  app::emit_download_progress(app, id.text(), text);
}

}  // namespace

System system_of(const app::AppHandle& app) { return System{app.ports().env, app.ports().folders, native_layout()}; }

Status verify_staged_version(const System& system, const Staging& staging, const SearchPaths& paths,
                             const catalog::AppId& id, std::string_view target_version,
                             const std::atomic<bool>& cancel) {
  CliPackage package = RZ_TRY(cli_package(id));
  auto command = find_npm_command(system, system.layout.bin_dir(staging.dir()), package.bin, id);
  if (!command) return fail(VERIFY_FAILED_MESSAGE);
  auto version = probe_version(system, paths, *command, &cancel);
  if (cancel.load()) return fail(CANCELLED_INSTALL_MESSAGE);
  if (!version || to_string(*version) != target_version) return fail(VERIFY_FAILED_MESSAGE);
  return ok();
}

Status install_cli(const app::AppHandle& app, const catalog::AppId& id, std::string_view target_version, bool mirror,
                   const std::atomic<bool>& cancel, SwapFiles& files) {
  const System system = system_of(app);
  SearchPaths paths = RZ_TRY(search_paths(system));
  stage(app, id, STAGE_CHECK_ENVIRONMENT);

  // The probes run the commands found; a cancel meanwhile ends the job as one during npm does.
  CliStatus status = RZ_TRY(probe_cli(system, id, paths, &cancel));
  if (cancel.load()) return fail(CANCELLED_INSTALL_MESSAGE);
  if (!status.can_install) return fail(UPDATE_THROUGH_ORIGIN_MESSAGE);
  CliStatus node = RZ_TRY(probe_cli(system, catalog::Builtin::Node, paths, &cancel));
  if (cancel.load()) return fail(CANCELLED_INSTALL_MESSAGE);
  std::optional<Semver> npm_version;
  if (node.npm_version) npm_version = parse_tool_version(*node.npm_version);

  std::optional<Semver> node_version;
  if (node.version) node_version = parse_tool_version(*node.version);
  if (!node_version || node_version->major < required_node_major(id)) {
    return fail(NODE_AND_NPM_NEEDED_MESSAGE);
  }
  if (!npm_version) return fail(NPM_NOT_DETECTED_MESSAGE);

  std::vector<std::string> npm_args = RZ_TRY(npm_install_args(id, target_version, mirror, npm_version));
  auto npm = find_commands(system, paths, "npm");
  if (npm.empty()) return fail(NPM_NOT_FOUND_MESSAGE);

  path prefix;
  if (status.path) {
    path bin_dir = RZ_TRY(install_dir_of(platform::path_from_utf8(*status.path)));
    auto found = system.layout.prefix_of_bin_dir(bin_dir);
    if (!found) return fail(NPM_PREFIX_UNKNOWN_MESSAGE);
    prefix = *found;
  } else {
    prefix = npm_prefix_dir(system, paths.home);
  }

  Staging staging = RZ_TRY(create_staging(system.layout, prefix));
  Process process = RZ_TRY(command_for(system, paths, npm.front()));
  process.args.insert(process.args.end(), npm_args.begin(), npm_args.end());
  process.args.push_back("--prefix");
  process.args.push_back(platform::utf8_from_path(staging.dir()));

  stage(app, id, mirror ? STAGE_NPM_MIRROR : STAGE_NPM_OFFICIAL);
  RZ_CHECK(run_command(process, NPM_TIMEOUT, cancel));
  stage(app, id, STAGE_VERIFY);
  RZ_CHECK(verify_staged_version(system, staging, paths, id, target_version, cancel));
  stage(app, id, STAGE_SWITCH);
  RZ_CHECK(swap_staged_install(system.layout, std::move(staging), id, status.path.has_value(), files));
  stage(app, id, STAGE_DONE);
  return ok();
}

}  // namespace rz::cli
