#include "download/latest.h"

#include <chrono>

#include "catalog/directory.h"
#include "core/http.h"
#include "core/json.h"
#include "core/semver.h"
#include "download/hosts.h"

namespace rz::download {
namespace {

constexpr auto LOOKUP_TIMEOUT = std::chrono::seconds(12);
// An npm "latest" document is a few kilobytes; anything far larger is not one.
constexpr std::uint64_t LATEST_BODY_CAP = 4 * 1024 * 1024;

Result<std::string> npm_latest(const catalog::App& app, bool mirror, const std::atomic<bool>* cancel) {
  const std::string& package = *app.package;
  http::Request request;
  request.url = registry_latest_url(mirror ? NPM_MIRROR_HOST : NPM_REGISTRY_HOST, package);
  request.https_only = true;
  request.total_timeout = LOOKUP_TIMEOUT;
  request.max_redirects = 10;
  request.max_body = LATEST_BODY_CAP;
  request.cancel = cancel;
  auto response = http::fetch(request);
  if (!response) return fail(LATEST_FAILED_MESSAGE);

  // Only "name" and "version" are read; either missing or repeated spoils the answer.
  auto document = parse_json_unique(response->body, [](std::span<const std::string> path, std::string_view key) {
    return path.empty() && (key == "name" || key == "version");
  });
  if (!document || !document->is_object()) return fail(LATEST_FAILED_MESSAGE);
  auto name = document->find("name");
  auto version_member = document->find("version");
  if (name == document->end() || !name->is_string() || version_member == document->end() ||
      !version_member->is_string()) {
    return fail(LATEST_FAILED_MESSAGE);
  }
  const std::string version = version_member->get<std::string>();
  auto parsed = parse_semver(version);
  if (!parsed || name->get<std::string>() != package || !parsed->prerelease.empty() || !parsed->build.empty()) {
    return fail(LATEST_FAILED_MESSAGE);
  }
  return to_string(*parsed);
}

}  // namespace

std::string registry_latest_url(std::string_view host, std::string_view package) {
  return "https://" + std::string(host) + "/" + std::string(package) + "/latest";
}

Result<std::string> query_latest_version(const catalog::App& app, bool mirror, const std::atomic<bool>* cancel) {
  if (app.id.route() == catalog::InstallRoute::NodeLts) return latest_node_version(mirror);
  if (app.version) return *app.version;
  if (!app.package) return fail(DESKTOP_UPDATES_MESSAGE);
  return npm_latest(app, mirror, cancel);
}

Result<std::string> latest_version(const app::AppHandle& handle, const catalog::AppId& id, bool mirror) {
  catalog::App app = RZ_TRY(catalog::lookup_app(handle, id));
  return query_latest_version(app, mirror);
}

}  // namespace rz::download
