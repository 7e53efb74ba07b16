// Finding a newer signed release: the release base, the manifest "latest.json" under it, and
// the checks a release passes before anything else sees it. The manifest's format is written
// down in docs/UPDATES.md.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/parse_error.h"
#include "core/result.h"
#include "core/url.h"
#include "updater/minisign.h"

namespace rz::updater {

inline constexpr std::string_view MANIFEST_NAME = "latest.json";
inline constexpr std::chrono::seconds CHECK_TIMEOUT{12};
inline constexpr std::chrono::seconds DOWNLOAD_TIMEOUT{300};
inline constexpr int MAX_REDIRECTS = 5;

// The members of a manifest that matter.
struct Manifest {
  std::string version;
  std::optional<std::string> notes;
  // The entry of the running platform: absent when the manifest has none.
  std::optional<std::pair<std::string, std::string>> package;  // url, signature
};

// The manifest with its members' types checked, taking the entry of `platform`. The error is for
// logs: a text that is no JSON says where it stops, a wrong member names itself.
ParseResult<Manifest> read_manifest(std::string_view body, std::string_view platform);

// The base trimmed, without trailing "/" and then with exactly one; https only, and no user,
// password, query or fragment. Else "Razozuz 更新地址无效。".
Result<url::Url> normalize_update_base(std::string_view text);

// What one check runs with: the build's settings and the running program.
struct UpdaterSettings {
  std::string_view public_key;  // the Base64 text of the public-key file; blank: no channel
  std::string_view release_base;
  std::string_view current_version;  // semantic version of the running program
  std::string_view platform;         // the manifest's platform key, "linux-x86_64"
};

// The updater a check configured: the manifest address and the trusted key.
struct Updater {
  url::Url base;         // normalised
  std::string manifest;  // the manifest's address
  PublicKey key;
  std::string current_version;
  std::string platform;
};

struct Release {
  std::string version;
  std::optional<std::string> notes;
  std::string url;        // the package, under the release base
  std::string signature;  // the Base64 text of its .minisig file, trimmed
};

// Configures an updater from the settings, or the message for a build without a channel, a
// bad base or a bad key.
Result<Updater> configure_updater(const UpdaterSettings& settings);

// Fetches the manifest and answers the newer release it announces, nothing when there is none,
// or the user's message.
Result<std::optional<Release>> check_for_update(const Updater& updater);

// `configure_updater` then `check_for_update`.
Result<std::optional<Release>> build_updater(const UpdaterSettings& settings);

}  // namespace rz::updater
