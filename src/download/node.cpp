#include "download/node.h"

#include <vector>

#include "core/json.h"
#include "core/text.h"
#include "core/url.h"
#include "download/hosts.h"
#include "download/json_keys.h"
#include "download/latest.h"
#include "download/messages.h"
#include "download/sources.h"

namespace rz::download {
namespace {

bool is_white(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::vector<std::string_view> tokens(std::string_view line) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && is_white(line[i])) ++i;
    std::size_t start = i;
    while (i < line.size() && !is_white(line[i])) ++i;
    if (i > start) out.push_back(line.substr(start, i - start));
  }
  return out;
}

}  // namespace

std::string node_official_base() { return "https://" + std::string(NODE_DIST_HOST) + "/dist"; }
std::string node_mirror_base() { return "https://" + std::string(NODE_MIRROR_HOST) + "/mirrors/node"; }

std::string node_package_file_name(const Semver& version, std::string_view os) {
  const std::string v =
      std::to_string(version.major) + "." + std::to_string(version.minor) + "." + std::to_string(version.patch);
  if (os == "linux") return "node-v" + v + "-linux-x64.tar.xz";
  return "node-v" + v + "-x64.msi";
}

FetchResult<std::string> fetch_node_text(const DownloadClient& client, std::string_view address,
                                         const std::atomic<bool>* cancel) {
  auto parsed = url::parse(address);
  if (!parsed || !is_official_source(catalog::Builtin::Node, *parsed, host_os(), "x86_64"))
    return fetch_failed(FetchFailure::NotOfficial, NOT_OFFICIAL_SOURCE);
  std::string buffer;
  bool too_large = false;
  bool bad_status = false;
  GetOptions options;
  options.cancel = cancel;
  auto ended = client_get(
      client, parsed->href(), options,
      [&](const http::Head& head) {
        if (head.status != 200) {
          bad_status = true;
          return false;
        }
        return true;
      },
      [&](std::string_view chunk) {
        if (buffer.size() + chunk.size() > NODE_TEXT_LIMIT) {
          too_large = true;
          return false;
        }
        buffer.append(chunk);
        return true;
      });
  if (!ended && ended.error().kind == http::ErrorKind::Cancelled && cancel && cancel->load())
    return fetch_failed(FetchFailure::Cancelled, CANCELLED);
  if (bad_status) return fetch_failed(FetchFailure::Network, DOWNLOAD_FAILED);
  if (too_large) return fetch_failed(FetchFailure::Other, NODE_TEXT_TOO_LARGE);
  if (!ended && ended.error().kind == http::ErrorKind::Redirect)
    return fetch_failed(FetchFailure::NotOfficial, NOT_OFFICIAL_SOURCE);
  if (!ended) return fetch_failed(FetchFailure::Network, DOWNLOAD_FAILED);
  if (!is_valid_utf8(buffer)) return fetch_failed(FetchFailure::Other, NODE_TEXT_NOT_UTF8);
  return buffer;
}

Result<Semver> pick_node_lts(std::string_view text) {
  if (!keys_once_at_depth(text, 2, {"version", "lts"})) return fail(NODE_INDEX_UNREADABLE);
  auto document = parse_json(text, Duplicates::Allow);
  if (!document || !document->is_array()) return fail(NODE_INDEX_UNREADABLE);
  struct Release {
    std::string version;
    Json lts;
  };
  std::vector<Release> releases;
  for (const Json& entry : *document) {
    if (entry.is_object()) {
      auto version = entry.find("version");
      auto lts = entry.find("lts");
      if (version == entry.end() || lts == entry.end() || !version->is_string()) return fail(NODE_INDEX_UNREADABLE);
      releases.push_back({version->get<std::string>(), *lts});
    } else if (entry.is_array() && entry.size() == 2 && entry[0].is_string()) {
      releases.push_back({entry[0].get<std::string>(), entry[1]});
    } else {
      return fail(NODE_INDEX_UNREADABLE);
    }
  }
  std::optional<Semver> best;
  for (const Release& release : releases) {
    if (!release.lts.is_string() || release.lts.get<std::string>().empty()) continue;
    if (!release.version.starts_with("v")) continue;
    auto version = parse_semver(std::string_view(release.version).substr(1));
    if (!version || !version->prerelease.empty() || !version->build.empty() || version->major <= 21) continue;
    if (!best || compare_precedence(*version, *best) >= 0) best = std::move(version);
  }
  if (!best) return fail(NODE_NO_LTS);
  return *best;
}

Result<std::string> sha256_from_shasums(std::string_view text, std::string_view file) {
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (line.ends_with('\r')) line.remove_suffix(1);
    auto parts = tokens(line);
    if (parts.size() == 2 && parts[1] == file && is_sha256_hex(parts[0])) return std::string(parts[0]);
  }
  return fail(NODE_NO_CHECKSUM);
}

FetchResult<Semver> latest_node_lts(const DownloadClient& client, std::string_view base,
                                    const std::atomic<bool>* cancel) {
  std::string text = RZ_TRY(fetch_node_text(client, std::string(base) + "/index.json", cancel));
  return of_kind(pick_node_lts(text), FetchFailure::Other);
}

FetchResult<InstallerSource> node_installer_source(const DownloadClient& client, std::string_view base,
                                                   std::string_view os, const std::atomic<bool>* cancel) {
  Semver version = RZ_TRY(latest_node_lts(client, base, cancel));
  const std::string folder = std::string(base) + "/v" + std::to_string(version.major) + "." +
                             std::to_string(version.minor) + "." + std::to_string(version.patch);
  const std::string file = node_package_file_name(version, os);
  std::string sums = RZ_TRY(fetch_node_text(client, folder + "/SHASUMS256.txt", cancel));
  std::string hash = RZ_TRY(of_kind(sha256_from_shasums(sums, file), FetchFailure::Other));
  return InstallerSource{folder + "/" + file, hash};
}

Result<std::string> latest_node_version(bool mirror) {
  DownloadClient client = RZ_TRY(download_client(catalog::Builtin::Node));
  const std::string first = mirror ? node_mirror_base() : node_official_base();
  const std::string alternate = mirror ? node_official_base() : node_mirror_base();
  auto version = latest_node_lts(client, first);
  // An address outside the allow-list is no reason to try the other source.
  if (!version && version.error().kind != FetchFailure::NotOfficial) version = latest_node_lts(client, alternate);
  if (!version) return fail(std::move(version.error().message));
  return std::to_string(version->major) + "." + std::to_string(version->minor) + "." + std::to_string(version->patch);
}

}  // namespace rz::download
