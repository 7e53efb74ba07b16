// The vendor hosts the program downloads from and asks for versions. Tests never change
// these: they point the names at local servers through RAZOZUZ_CONNECT_TO instead.
#pragma once

#include <string_view>

namespace rz::download {

// The official npm registry and the domestic mirror's registry.
inline constexpr std::string_view NPM_REGISTRY_HOST = "registry.npmjs.org";
inline constexpr std::string_view NPM_MIRROR_HOST = "registry.npmmirror.com";

// Where the Codex App packages are published ("/codex-app-prod/<file>").
inline constexpr std::string_view CODEX_APP_DOWNLOAD_HOST = "persistent.oaistatic.com";

// WorkBuddy installers: the vendor's download host and its object-storage host. Both stay
// under the vendor's own domain, so no third party can publish an address that passes.
inline constexpr std::string_view WORKBUDDY_DOWNLOAD_HOST = "download.workbuddy.tencent.com";
inline constexpr std::string_view WORKBUDDY_STORAGE_HOST = "cos.workbuddy.tencent.com";
// The vendor's web host, whose "/v2/update" answers the latest WorkBuddy release.
inline constexpr std::string_view WORKBUDDY_UPDATE_HOST = "workbuddy.tencent.com";

// The official Node.js releases ("/dist/"), the mirror's copy ("/mirrors/node/") and the
// mirror's download host, where the mirror redirects release files ("/binaries/node/").
inline constexpr std::string_view NODE_DIST_HOST = "nodejs.org";
inline constexpr std::string_view NODE_MIRROR_HOST = "npmmirror.com";
inline constexpr std::string_view NODE_MIRROR_DOWNLOAD_HOST = "cdn.npmmirror.com";

}  // namespace rz::download
