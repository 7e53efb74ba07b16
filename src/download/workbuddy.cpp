#include "download/workbuddy.h"

#include <optional>

#include "core/json.h"
#include "core/url.h"
#include "download/json_keys.h"
#include "download/messages.h"
#include "download/sources.h"

namespace rz::download {
namespace {

struct Update {
  std::string version;
  std::string url;
  std::optional<std::string> sha256hash;
};

// Reads the reply: `version` and `url` strings required, `sha256hash` an optional string, each
// at most once; every other member is skipped.
std::optional<Update> read_update(std::string_view body) {
  if (!keys_once_at_depth(body, 1, {"version", "url", "sha256hash"})) return std::nullopt;
  auto document = parse_ordered_json(body, Duplicates::Allow);
  if (!document || !document->is_object()) return std::nullopt;
  Update update;
  bool has_version = false, has_url = false;
  for (auto it = document->begin(); it != document->end(); ++it) {
    const std::string& key = it.key();
    if (key != "version" && key != "url" && key != "sha256hash") continue;
    if (!it.value().is_string()) return std::nullopt;
    std::string value = it.value().get<std::string>();
    if (key == "version") {
      update.version = std::move(value);
      has_version = true;
    } else if (key == "url") {
      update.url = std::move(value);
      has_url = true;
    } else {
      update.sha256hash = std::move(value);
    }
  }
  if (!has_version || !has_url) return std::nullopt;
  return update;
}

}  // namespace

bool is_release_version(std::string_view version) {
  std::size_t start = 0;
  while (true) {
    std::size_t dot = version.find('.', start);
    std::string_view part = version.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (part.starts_with('+')) part.remove_prefix(1);
    if (part.empty()) return false;
    std::uint64_t value = 0;
    for (char c : part) {
      if (c < '0' || c > '9') return false;
      value = value * 10 + static_cast<std::uint64_t>(c - '0');
      if (value > 4294967295ull) return false;
    }
    if (dot == std::string_view::npos) return true;
    start = dot + 1;
  }
}

Result<InstallerSource> workbuddy_release(std::string_view body, std::string_view os, std::string_view arch) {
  auto update = read_update(body);
  if (!update) return fail(WORKBUDDY_RELEASE_FAILED);
  auto address = url::parse(update->url);
  if (!address) return fail(NOT_OFFICIAL_SOURCE);
  std::optional<std::string> sha256 = update->sha256hash;
  if (os == "macos" && address->path.ends_with(".zip")) {
    address->path.replace(address->path.size() - 4, 4, ".dmg");
    sha256.reset();
  } else if (!sha256 || !is_sha256_hex(*sha256)) {
    return fail(SHA256_FAILED);
  }
  if (!is_official_source(catalog::Builtin::WorkBuddy, *address, os, arch)) return fail(NOT_OFFICIAL_SOURCE);
  auto file_version = workbuddy_installer_version(address->path, os, arch);
  if (!file_version) return fail(NOT_OFFICIAL_SOURCE);
  if (!is_release_version(update->version)) return fail(WORKBUDDY_RELEASE_FAILED);
  std::string_view cut = *file_version;
  if (auto dash = cut.find('-'); dash != std::string_view::npos) cut = cut.substr(0, dash);
  if (cut != update->version) return fail(WORKBUDDY_RELEASE_FAILED);
  return InstallerSource{address->href(), sha256};
}

}  // namespace rz::download
