// What installs a verified package in place of the running program. The Linux one (linux/)
// unpacks the release archive beside the installed tree and swaps it in with renames.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "core/result.h"

namespace rz::updater {

// Unpacks a release archive into a folder that must not exist yet, refusing entries that would
// land outside it. The error text is for logs.
using Unpacker = std::function<Result<void>(const std::filesystem::path& archive, const std::filesystem::path& dest,
                                            const std::atomic<bool>& cancel)>;

class Installer {
 public:
  virtual ~Installer() = default;
  // Installs the package (already verified) for `version`, leaving the running program's tree
  // as it was on any failure. The error text is for logs; the user reads the install message.
  virtual Result<void> install(const std::filesystem::path& package, const std::string& version) = 0;
  // Starts the installed program once this process has ended.
  virtual Result<void> restart_after_exit() = 0;
  // Removes what an update that was cut short (the program killed half-way) left beside the
  // installed tree. Only the one running program calls it, before any update can run.
  virtual void remove_leftovers() = 0;
};

// The unpacker of release archives (.tar.xz).
Unpacker release_archive_unpacker();

// The installer of the installed program this process runs from; null when it runs from
// somewhere else (a build folder, for one), which no update can replace.
std::unique_ptr<Installer> running_program_installer(Unpacker unpack);

}  // namespace rz::updater
