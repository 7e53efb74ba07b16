#include "download/installer.h"

#include <cerrno>
#include <fstream>
#include <system_error>
#include <vector>

#include "app/progress.h"
#include "core/crypto.h"
#include "core/text.h"
#include "core/url.h"
#include "download/messages.h"
#include "download/progress.h"
#include "download/sources.h"
#include "platform/path_text.h"

namespace rz::download {
namespace {

namespace fs = std::filesystem;

constexpr int NAME_ATTEMPTS = 32;

bool same_path(const fs::path& a, const fs::path& b) { return std::equal(a.begin(), a.end(), b.begin(), b.end()); }

void remove_quietly(const fs::path& path) {
  std::error_code ec;
  fs::remove(path, ec);
}

void remove_all_quietly(const fs::path& path) {
  std::error_code ec;
  fs::remove_all(path, ec);
}

// On Windows the mark is what has the system check a downloaded program before it runs, so an
// installer is kept there only where the mark holds: on a local drive that keeps it. Elsewhere
// nothing depends on it: it is put on where the file system keeps it and left off where not.
bool mark_required() { return host_os() == "windows"; }

// An existing entry must be a real folder; a missing one is accepted.
bool absent_or_real_folder(const fs::path& path) {
  std::error_code ec;
  fs::file_status status = fs::symlink_status(path, ec);
  if (ec) return ec == std::errc::no_such_file_or_directory && status.type() == fs::file_type::not_found;
  if (status.type() == fs::file_type::not_found) return true;
  return status.type() == fs::file_type::directory;
}

}  // namespace

StagedInstaller::~StagedInstaller() {
  if (!owned_) return;
  remove_quietly(path_);
  remove_all_quietly(folder_);
}

bool is_sha256_hex(std::string_view text) {
  if (text.size() != 64) return false;
  for (char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
  return true;
}

FetchFailure fetch_failure_of(EngineFailure kind) {
  switch (kind) {
    case EngineFailure::Cancelled: return FetchFailure::Cancelled;
    case EngineFailure::Network: return FetchFailure::Network;
    case EngineFailure::TooLarge:
    case EngineFailure::Write: break;
  }
  return FetchFailure::Other;
}

std::string installer_download_message(const EngineError& error) {
  switch (error.kind) {
    case EngineFailure::Cancelled: return CANCELLED;
    case EngineFailure::TooLarge: return INSTALLER_TOO_LARGE;
    case EngineFailure::Write: return INSTALLER_WRITE_FAILED;
    case EngineFailure::Network: break;
  }
  return DOWNLOAD_FAILED;
}

std::optional<fs::path> installers_dir(const platform::KnownFolders& folders) {
  auto local = folders.local_app_data();
  if (!local) return std::nullopt;
  const fs::path base = *local / "cc.razozuz.desktop";
  const fs::path dir = base / "Installers";
  if (!absent_or_real_folder(base) || !absent_or_real_folder(dir)) return std::nullopt;
  return dir;
}

const char* mark_failed_message() { return mark_required() ? ZONE_MARK_FAILED : ORIGIN_MARK_FAILED; }

Status check_zone_mark(const fs::path& path) {
  auto mark = read_zone_mark(path);
  if (mark && *mark == ZONE_MARK) return ok();
  if (!mark_required() && !keeps_zone_marks(path)) return ok();
  return fail(mark_failed_message());
}

Result<StagedFile> create_marked_installer(const fs::path& target, std::string_view stem, std::string_view ext) {
  if (!platform::path_is_absolute(target)) return fail(mark_required() ? ZONE_MARK_FAILED : INSTALLER_WRITE_FAILED);
  std::error_code ec;
  fs::create_directories(target, ec);
  if (ec) return fail(INSTALLER_WRITE_FAILED);
  fs::path resolved = fs::canonical(target, ec);
  if (ec) return fail(INSTALLER_WRITE_FAILED);
  if (mark_required() && (!platform::path_is_absolute(resolved) || !is_local_file_system(resolved)))
    return fail(ZONE_MARK_FAILED);

  std::optional<fs::path> folder;
  for (int attempt = 0; attempt < NAME_ATTEMPTS && !folder; ++attempt) {
    fs::path candidate = target / (std::string(STAGING_PREFIX) + random_alphanumeric(6));
    if (fs::create_directory(candidate, ec)) folder = candidate;
    else if (ec) return fail(INSTALLER_WRITE_FAILED);
  }
  if (!folder) return fail(INSTALLER_WRITE_FAILED);

  std::optional<OutputFile> file;
  fs::path path;
  for (int attempt = 0; attempt < NAME_ATTEMPTS && !file; ++attempt) {
    path = *folder / (std::string(stem) + "-" + random_alphanumeric(6) + std::string(ext));
    auto created = OutputFile::create_new(path);
    if (created) file = std::move(*created);
    else if (created.error() != EEXIST) break;
  }
  if (!file) {
    remove_all_quietly(*folder);
    return fail(INSTALLER_WRITE_FAILED);
  }
  StagedInstaller staged(path, *folder);  // from here on a failure deletes both
  if (!write_zone_mark(path) && (mark_required() || keeps_zone_marks(path))) return fail(mark_failed_message());
  RZ_CHECK(check_zone_mark(path));
  return StagedFile{std::move(*file), std::move(staged)};
}

Result<StagedFile> stage_installer_file(const platform::KnownFolders& folders, std::string_view stem,
                                        std::string_view ext) {
  if (ext == ".exe" || ext == ".msix") {
    if (auto dir = installers_dir(folders)) {
      if (auto staged = create_marked_installer(*dir, stem, ext)) return staged;
    }
  }
  auto downloads = folders.downloads();
  auto local = folders.local_app_data();
  if (downloads) {
    if (auto staged = create_marked_installer(*downloads, stem, ext)) return staged;
  }
  if (!local) return fail(INSTALLER_WRITE_FAILED);
  return create_marked_installer(*local / "cc.razozuz.desktop" / "Downloads", stem, ext);
}

Result<fs::path> finalize_installer(const platform::KnownFolders& folders, StagedInstaller staged) {
  auto dir = installers_dir(folders);
  const fs::path folder = staged.folder();
  const fs::path path = staged.path();
  if (dir && same_path(folder.parent_path(), *dir)) {
    std::error_code ec;
    if (!fs::is_regular_file(fs::symlink_status(path, ec))) return fail(INSTALLER_WRITE_FAILED);
    if (auto marked = check_zone_mark(path); !marked) return fail(marked.error());  // drop removes the folder
    staged.release();
    return path;
  }
  if (!folder.has_parent_path() || !path.has_filename()) return fail(INSTALLER_WRITE_FAILED);
  const fs::path destination = folder.parent_path() / path.filename();
  if (!move_no_replace(path, destination)) return fail(INSTALLER_WRITE_FAILED);
  staged.release();
  std::error_code ec;
  fs::remove(folder, ec);
  RZ_CHECK(check_zone_mark(destination));
  return destination;
}

Result<std::string> file_sha256_hex(const fs::path& path, const std::atomic<bool>& cancel) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail(INSTALLER_WRITE_FAILED);
  Sha256 hash;
  std::vector<char> block(HASH_BLOCK);
  while (true) {
    if (cancel.load()) return fail(CANCELLED);
    in.read(block.data(), static_cast<std::streamsize>(block.size()));
    const std::streamsize got = in.gcount();
    if (in.bad()) return fail(INSTALLER_WRITE_FAILED);
    if (got == 0) break;
    hash.update(std::string_view(block.data(), static_cast<std::size_t>(got)));
    if (in.eof()) break;
  }
  return hash.hex_digest();
}

FetchResult<StagedInstaller> download_installer(const app::AppHandle& app, const catalog::AppId& id,
                                                const InstallerSource& source, const DownloadClient& client,
                                                std::shared_ptr<std::atomic<bool>> cancel) {
  using enum FetchFailure;
  if (!cancel) cancel = std::make_shared<std::atomic<bool>>(false);
  if (cancel->load()) return fetch_failed(Cancelled, CANCELLED);
  if (source.sha256 && !is_sha256_hex(*source.sha256)) return fetch_failed(Other, SHA256_FAILED);
  const std::string arch = app_arch(id);
  const std::string_view os = host_os();
  InstallerName name = RZ_TRY(of_kind(installer_file_name(id, os, arch), Other));
  auto address = url::parse(source.url);
  if (!address || !is_official_source(id, *address, os, arch)) return fetch_failed(NotOfficial, NOT_OFFICIAL_SOURCE);

  const platform::KnownFolders& folders = app.ports().folders;
  auto staged_job = app.runtime().run_blocking(
      [&folders, name]() -> Result<StagedFile> { return stage_installer_file(folders, name.stem, name.ext); });
  if (!staged_job) return fetch_failed(Other, INSTALLER_WRITE_FAILED);
  StagedFile staged = RZ_TRY(of_kind(std::move(*staged_job), Other));
  StagedInstaller installer = std::move(staged.installer);

  app::emit_download_progress(app, id.text(), STAGE_DOWNLOADING, 0.0, std::nullopt);
  const auto start = std::chrono::steady_clock::now();
  DownloadRequest request;
  request.client = client;
  // The address that passed the allow-list, as the URL parser writes it.
  request.url = address->href();
  request.path = installer.path();
  request.file = std::move(staged.file);
  request.limit = INSTALLER_SIZE_LIMIT;
  request.cancel = cancel;
  request.sink = download_progress_sink(app, id.text(), start);
  auto written = download_to_file(std::move(request));
  if (!written)
    return fetch_failed(fetch_failure_of(written.error().kind), installer_download_message(written.error()));
  if (*written == 0) return fetch_failed(Network, DOWNLOAD_FAILED);
  if (cancel->load()) return fetch_failed(Cancelled, CANCELLED);
  if (!source.sha256) return installer;

  app::emit_download_progress(app, id.text(), STAGE_HASHING, std::nullopt, std::nullopt);
  const fs::path path = installer.path();
  auto digest =
      app.runtime().run_blocking([path, cancel]() -> Result<std::string> { return file_sha256_hex(path, *cancel); });
  if (!digest) return fetch_failed(Other, SHA256_FAILED);
  // The hash stops at a cancel with the cancel's message.
  if (!*digest) return fetch_failed(cancel->load() ? Cancelled : Other, std::move(*digest).error());
  if (cancel->load()) return fetch_failed(Cancelled, CANCELLED);
  if (!equal_ignoring_ascii_case(**digest, *source.sha256)) return fetch_failed(Other, SHA256_FAILED);
  return installer;
}

}  // namespace rz::download
