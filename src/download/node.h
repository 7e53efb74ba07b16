// The Node.js runtime's source, worked out from the release index each time: the newest LTS
// release of major 22 or later, its package and the package's SHA-256 from "SHASUMS256.txt".
#pragma once

#include <atomic>
#include <string>
#include <string_view>

#include "core/result.h"
#include "core/semver.h"
#include "download/client.h"
#include "download/failure.h"
#include "download/installer.h"

namespace rz::download {

inline constexpr std::uint64_t NODE_TEXT_LIMIT = 4194304;  // 4 MiB

// The two distribution bases; neither ends with a slash.
std::string node_official_base();
std::string node_mirror_base();

// The package file of version V for an OS: "node-v<V>-x64.msi" on Windows, the official
// "node-v<V>-linux-x64.tar.xz" on Linux.
std::string node_package_file_name(const Semver& version, std::string_view os);

// The text at an allowed Node.js address (status 200, at most 4 MiB, UTF-8).
// `cancel`, when given, ends the request soon after it is set.
FetchResult<std::string> fetch_node_text(const DownloadClient& client, std::string_view address,
                                         const std::atomic<bool>* cancel = nullptr);

// The newest qualifying LTS version of an "index.json" text.
Result<Semver> pick_node_lts(std::string_view text);

// The hash of `file` in a "SHASUMS256.txt" text, as written.
Result<std::string> sha256_from_shasums(std::string_view text, std::string_view file);

FetchResult<Semver> latest_node_lts(const DownloadClient& client, std::string_view base,
                                    const std::atomic<bool>* cancel = nullptr);

// The package of the newest LTS release for `os` with its SHA-256.
FetchResult<InstallerSource> node_installer_source(const DownloadClient& client, std::string_view base,
                                                   std::string_view os, const std::atomic<bool>* cancel = nullptr);

}  // namespace rz::download
