#include "updater/check.h"

#include "core/http.h"
#include "core/json.h"
#include "core/semver.h"
#include "core/text.h"
#include "updater/messages.h"

namespace rz::updater {
namespace {

constexpr std::uint64_t MANIFEST_LIMIT = 1024 * 1024;

}  // namespace

ParseResult<Manifest> read_manifest(std::string_view body, std::string_view platform) {
  auto json = parse_json(body, Duplicates::Refuse);
  if (!json) return parse_failure("manifest: " + json.error().what, json.error().at);
  if (!json->is_object()) return parse_failure("manifest: not an object");
  Manifest manifest;
  auto version = json->find("version");
  if (version == json->end() || !version->is_string()) return parse_failure("manifest: no version");
  manifest.version = version->get<std::string>();
  if (auto notes = json->find("notes"); notes != json->end() && !notes->is_null()) {
    if (!notes->is_string()) return parse_failure("manifest: notes is not text");
    manifest.notes = notes->get<std::string>();
  }
  if (auto date = json->find("pub_date"); date != json->end() && !date->is_null() && !date->is_string()) {
    return parse_failure("manifest: pub_date is not text");
  }
  auto platforms = json->find("platforms");
  if (platforms == json->end() || !platforms->is_object()) return parse_failure("manifest: no platforms");
  for (const auto& [key, entry] : platforms->items()) {
    if (!entry.is_object()) return parse_failure("manifest: platform " + key + " is not an object");
    auto url = entry.find("url");
    auto signature = entry.find("signature");
    if (url == entry.end() || !url->is_string() || signature == entry.end() || !signature->is_string()) {
      return parse_failure("manifest: platform " + key + " needs url and signature texts");
    }
    if (key == platform) manifest.package = {url->get<std::string>(), signature->get<std::string>()};
  }
  return manifest;
}

Result<url::Url> normalize_update_base(std::string_view text) {
  std::string_view trimmed = trim_unicode_white_space(text);
  while (trimmed.ends_with('/')) trimmed.remove_suffix(1);
  auto parsed = url::parse(trimmed);
  if (!parsed || parsed->scheme != "https" || !parsed->username.empty() || !parsed->password.empty() || parsed->query ||
      parsed->fragment) {
    return fail(BAD_BASE_MESSAGE);
  }
  if (!parsed->path.ends_with('/')) {
    if (!parsed->can_take_path_segments()) return fail(BAD_BASE_MESSAGE);
    parsed->path += '/';
  }
  return *parsed;
}

Result<Updater> configure_updater(const UpdaterSettings& settings) {
  std::string_view key_text = trim_unicode_white_space(settings.public_key);
  if (key_text.empty()) return fail(NO_CHANNEL_MESSAGE);
  Updater updater;
  updater.base = RZ_TRY(normalize_update_base(settings.release_base));
  auto manifest = url::parse(MANIFEST_NAME, &updater.base);
  if (!manifest) return fail(BAD_BASE_MESSAGE);
  updater.manifest = manifest->href();
  auto key = parse_public_key_setting(key_text);
  if (!key || !parse_semver(settings.current_version) || settings.platform.empty()) {
    return fail(BAD_CONFIG_MESSAGE);
  }
  updater.key = std::move(*key);
  updater.current_version = std::string(settings.current_version);
  updater.platform = std::string(settings.platform);
  return updater;
}

Result<std::optional<Release>> check_for_update(const Updater& updater) {
  http::Request request;
  request.url = updater.manifest;
  request.total_timeout = CHECK_TIMEOUT;
  request.connect_timeout = CHECK_TIMEOUT;
  request.https_only = true;
  request.max_redirects = MAX_REDIRECTS;
  request.max_body = MANIFEST_LIMIT;
  request.headers = {{"Accept", "application/json"}};
  auto response = http::fetch(request);
  if (!response || response->status < 200 || response->status > 299) return fail(CHECK_FAILED_MESSAGE);
  auto manifest = read_manifest(response->body, updater.platform);
  if (!manifest) return fail(CHECK_FAILED_MESSAGE);
  auto offered = parse_semver(manifest->version);
  auto running = parse_semver(updater.current_version);
  if (!offered || !running) return fail(CHECK_FAILED_MESSAGE);
  if (compare_precedence(*offered, *running) != std::strong_ordering::greater) return std::nullopt;
  if (!manifest->package) return fail(NO_PACKAGE_MESSAGE);

  // The package must lie under the same https base, and carry a signature.
  const auto& [package_url, signature] = *manifest->package;
  auto parsed = url::parse(package_url);
  std::string base = updater.base.href();
  std::string_view trimmed_signature = trim_unicode_white_space(signature);
  if (!parsed || !parsed->href().starts_with(base) || trimmed_signature.empty()) return fail(BAD_PACKAGE_MESSAGE);
  return Release{manifest->version, manifest->notes, parsed->href(), std::string(trimmed_signature)};
}

Result<std::optional<Release>> build_updater(const UpdaterSettings& settings) {
  Updater updater = RZ_TRY(configure_updater(settings));
  return check_for_update(updater);
}

}  // namespace rz::updater
