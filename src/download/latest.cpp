#include "download/latest.h"

#include <chrono>
#include <initializer_list>
#include <map>

#include "catalog/directory.h"
#include "download/hosts.h"
#include "core/http.h"
#include "core/json.h"
#include "core/semver.h"

namespace rz::download {
namespace {

constexpr auto LOOKUP_TIMEOUT = std::chrono::seconds(12);
// An npm "latest" document is a few kilobytes; anything far larger is not one.
constexpr std::uint64_t LATEST_BODY_CAP = 4 * 1024 * 1024;

// Whether each of `keys` appears at most once among the members of the top-level object.
bool top_level_keys_once(std::string_view text, std::initializer_list<std::string_view> keys) {
  struct Counter : nlohmann::json_sax<Json> {
    std::initializer_list<std::string_view> keys;
    std::map<std::string, int, std::less<>> seen;
    int depth = 0;
    bool repeated = false;
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { ++depth; return true; }
    bool end_object() override { --depth; return true; }
    bool start_array(std::size_t) override { ++depth; return true; }
    bool end_array() override { --depth; return true; }
    bool key(string_t& key) override {
      if (depth != 1) return true;
      for (auto k : keys) {
        if (k == key && ++seen[key] > 1) repeated = true;
      }
      return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }
  } counter;
  counter.keys = keys;
  bool parsed = Json::sax_parse(text, &counter);
  return parsed && !counter.repeated;
}

Result<std::string> npm_latest(const catalog::App& app, bool mirror) {
  const std::string& package = *app.package;
  http::Request request;
  request.url = registry_latest_url(mirror ? NPM_MIRROR_HOST : NPM_REGISTRY_HOST, package);
  request.https_only = true;
  request.total_timeout = LOOKUP_TIMEOUT;
  request.max_redirects = 10;
  request.max_body = LATEST_BODY_CAP;
  auto response = http::fetch(request);
  if (!response) return fail(LATEST_FAILED_MESSAGE);

  // Only "name" and "version" are read; either missing or repeated spoils the answer.
  if (!top_level_keys_once(response->body, {"name", "version"})) return fail(LATEST_FAILED_MESSAGE);
  auto document = parse_json(response->body, Duplicates::Allow);
  if (!document || !document->is_object()) return fail(LATEST_FAILED_MESSAGE);
  int names = 0, versions = 0;
  std::string name, version;
  for (auto it = document->begin(); it != document->end(); ++it) {
    if (it.key() == "name") {
      ++names;
      if (!it.value().is_string()) return fail(LATEST_FAILED_MESSAGE);
      name = it.value().get<std::string>();
    } else if (it.key() == "version") {
      ++versions;
      if (!it.value().is_string()) return fail(LATEST_FAILED_MESSAGE);
      version = it.value().get<std::string>();
    }
  }
  if (names != 1 || versions != 1) return fail(LATEST_FAILED_MESSAGE);
  auto parsed = parse_semver(version);
  if (!parsed || name != package || !parsed->prerelease.empty() || !parsed->build.empty()) {
    return fail(LATEST_FAILED_MESSAGE);
  }
  return to_string(*parsed);
}

}  // namespace

std::string registry_latest_url(std::string_view host, std::string_view package) {
  return "https://" + std::string(host) + "/" + std::string(package) + "/latest";
}

Result<std::string> query_latest_version(const catalog::App& app, bool mirror) {
  if (app.id == "node") return latest_node_version(mirror);
  if (app.version) return *app.version;
  if (!app.package) return fail(DESKTOP_UPDATES_MESSAGE);
  return npm_latest(app, mirror);
}

Result<std::string> latest_version(const app::AppHandle& handle, std::string_view id, bool mirror) {
  catalog::App app = RZ_TRY(catalog::lookup_app(handle, id));
  return query_latest_version(app, mirror);
}

}  // namespace rz::download
