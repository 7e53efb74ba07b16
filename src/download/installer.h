// Installer download and staging: where installers are written, the private staging folder
// each one is created in, the download security mark put on the file before any byte arrives,
// the engine run with the size limit, the SHA-256 check, and the installer's final place.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "app/app_handle.h"
#include "core/result.h"
#include "download/client.h"
#include "download/engine.h"
#include "download/failure.h"
#include "download/files.h"
#include "platform/known_folders.h"

namespace rz::download {

inline constexpr std::uint64_t INSTALLER_SIZE_LIMIT = 2147483648ull;  // 2 GiB
inline constexpr std::size_t HASH_BLOCK = 131072;                     // 128 KiB
inline constexpr std::string_view STAGING_PREFIX = ".razozuz-";

struct InstallerSource {
  std::string url;
  std::optional<std::string> sha256;  // 64 hex digits when present
  bool operator==(const InstallerSource&) const = default;
};

// A downloaded installer while it still lives in its staging folder. Dropping it without
// `finalize_installer` deletes the file and the staging folder with anything left in it.
class StagedInstaller {
 public:
  StagedInstaller(std::filesystem::path path, std::filesystem::path folder)
      : path_(std::move(path)), folder_(std::move(folder)) {}
  ~StagedInstaller();
  StagedInstaller(StagedInstaller&& other) noexcept
      : path_(std::move(other.path_)), folder_(std::move(other.folder_)), owned_(std::exchange(other.owned_, false)) {}
  StagedInstaller& operator=(StagedInstaller&&) = delete;
  StagedInstaller(const StagedInstaller&) = delete;

  const std::filesystem::path& path() const { return path_; }
  const std::filesystem::path& folder() const { return folder_; }
  // Leaves file and folder on disk from now on.
  void release() { owned_ = false; }

 private:
  std::filesystem::path path_;
  std::filesystem::path folder_;
  bool owned_ = true;
};

// A staged installer with its open file, which the engine takes over.
struct StagedFile {
  OutputFile file;
  StagedInstaller installer;
};

// Downloads the source into a staged installer, with progress for `id`; `client` comes from
// `download_client` (id) and `cancel` is the install job's flag. A failure of the network (the
// engine's, or an empty download) is of kind Network, so a caller may try another source.
FetchResult<StagedInstaller> download_installer(const app::AppHandle& app, const catalog::AppId& id,
                                                const InstallerSource& source, const DownloadClient& client,
                                                std::shared_ptr<std::atomic<bool>> cancel);

// Creates the staged file in the first folder that works: the installers folder (".exe" and
// ".msix" only), the user's downloads folder, then <local app data>/cc.razozuz.desktop/Downloads.
Result<StagedFile> stage_installer_file(const platform::KnownFolders& folders, std::string_view stem,
                                        std::string_view ext);

// <local app data>/cc.razozuz.desktop/Installers, when every existing level of it is a real
// folder (not a link). Not created here.
std::optional<std::filesystem::path> installers_dir(const platform::KnownFolders& folders);

// A new marked installer file in a new staging folder of `target`.
Result<StagedFile> create_marked_installer(const std::filesystem::path& target, std::string_view stem,
                                           std::string_view ext);

// The 26-byte mark is on the file, intact. Outside Windows a file system that keeps no marks
// passes: there the mark is put on where it can be, for the programs that read it.
Status check_zone_mark(const std::filesystem::path& path);

// What a mark that is missing or cannot be written answers on this system.
const char* mark_failed_message();

// Gives a verified installer its final place: it stays in its staging folder inside the
// installers folder, or moves one level up (the downloads folders). The final path.
Result<std::filesystem::path> finalize_installer(const platform::KnownFolders& folders, StagedInstaller staged);

// SHA-256 of the file as 64 lower-case hex digits, read in 128 KiB blocks with a cancel check
// before each.
Result<std::string> file_sha256_hex(const std::filesystem::path& path, const std::atomic<bool>& cancel);

// The user's message for a download the engine ended, chosen by its kind.
std::string installer_download_message(const EngineError& error);

// How an installer's download road failed when the engine ended it: a cancel, the network, or
// else this machine (a file over the limit, or one it could not write).
FetchFailure fetch_failure_of(EngineFailure kind);

// 64 characters from 0-9, a-f, A-F.
bool is_sha256_hex(std::string_view text);

}  // namespace rz::download
