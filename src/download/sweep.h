// Deleting installers from the installers folder: one named installer on request, and at
// start-up every installer left unmodified for a day. Only names the program itself produces,
// only inside its own ".razozuz-" staging folders, only directly inside the installers folder;
// links are never followed or deleted. Nothing is reported: every problem skips the entry.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string_view>

#include "app/app_handle.h"
#include "platform/known_folders.h"

namespace rz::download {

inline constexpr std::chrono::seconds STALE_AGE{86400};

// Exactly six ASCII letters or digits.
bool is_staging_suffix(std::string_view text);

// One of the installer names kept in the installers folder (ChatGPT-x64-XXXXXX.msix,
// ChatGPT-arm64-XXXXXX.msix, WorkBuddy-XXXXXX.exe).
bool is_swept_installer_name(std::string_view name);

// With `named`: deletes at most that installer of the staging folder. Without: every stale
// installer of it. The folder goes too when it is then empty and something was deleted or it
// is stale itself. `now` is the wall clock's time.
void sweep_installers(const std::filesystem::path& installers, const std::filesystem::path& folder,
                      const std::optional<std::filesystem::path>& named,
                      std::filesystem::file_time_type now = std::filesystem::file_time_type::clock::now());

// Every staging folder of the installers folder.
void sweep_installers_at_startup(const platform::KnownFolders& folders);
void sweep_installers_at_startup(const app::AppHandle& app);

// The installer at `path` and, when it becomes empty, its staging folder.
void remove_installer(const platform::KnownFolders& folders, const std::filesystem::path& path);

}  // namespace rz::download
