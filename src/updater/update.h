// Downloading, verifying and installing a release that a check found.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

#include "core/result.h"
#include "updater/check.h"
#include "updater/installer.h"

namespace rz::updater {

// Progress of the download: bytes received so far, and the announced total (absent or 0 when
// the answer announced none).
using PieceSink = std::function<void(std::uint64_t received, std::optional<std::uint64_t> total)>;

struct InstallSteps {
  std::filesystem::path download_dir;  // an existing folder where the package is written
  PieceSink on_piece;
  std::function<void()> on_downloaded;  // the whole package is in
  Installer* installer = nullptr;
};

// Downloads the package (no compressed transfer, https only, 300 s), hashing it on the way for
// a prehashed signature; then checks the signature with the signed-version rule and hands the
// package to the installer. The failure is one of the two user messages: the download one for
// an HTTP failure or a status other than success, the install one for everything else.
Result<void> download_and_install(const Updater& updater, const Release& release, const InstallSteps& steps);

}  // namespace rz::updater
