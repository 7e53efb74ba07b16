#include "updater/update.h"

#include <fstream>
#include <vector>

#include "core/crypto.h"
#include "core/http.h"
#include "download/files.h"
#include "platform/path_text.h"
#include "updater/messages.h"

namespace rz::updater {
namespace {

// Largest package accepted.
constexpr std::uint64_t PACKAGE_LIMIT = 1024ull * 1024 * 1024;
constexpr std::string_view PACKAGE_PREFIX = "package-";

// The package file; removed again when it goes out of scope.
struct PackageFile {
  std::filesystem::path path;
  ~PackageFile() {
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove(path, ignored);
  }
};

std::optional<std::string> read_whole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

// Packages of earlier updates that did not end (the program was killed half-way). Only one
// update runs at a time, so every package file found at the start is one of those.
void remove_stale_packages(const std::filesystem::path& dir) {
  std::error_code error;
  std::vector<std::filesystem::path> stale;
  for (auto it = std::filesystem::directory_iterator(dir, error); !error && it != std::filesystem::directory_iterator();
       it.increment(error)) {
    std::string name = platform::utf8_from_path(it->path().filename());
    if (name.starts_with(PACKAGE_PREFIX) && it->is_regular_file(error)) stale.push_back(it->path());
  }
  for (const auto& path : stale) std::filesystem::remove(path, error);
}

}  // namespace

Result<void> download_and_install(const Updater& updater, const Release& release, const InstallSteps& steps) {
  remove_stale_packages(steps.download_dir);
  auto signature = parse_signature_setting(release.signature);

  PackageFile package{steps.download_dir / (std::string(PACKAGE_PREFIX) + to_hex(random_bytes(8)) + ".tar.xz")};
  auto file = download::OutputFile::create_new(package.path);
  if (!file) {
    package.path.clear();
    return fail(INSTALL_FAILED_MESSAGE);
  }

  std::optional<Blake2b512> hash;
  if (signature && signature->prehashed) hash.emplace();
  std::uint64_t received = 0;
  std::optional<std::uint64_t> total;
  bool write_failed = false;

  http::Request request;
  request.url = release.url;
  request.total_timeout = DOWNLOAD_TIMEOUT;
  request.connect_timeout = std::chrono::seconds(30);
  request.https_only = true;
  request.max_redirects = MAX_REDIRECTS;
  request.max_body = PACKAGE_LIMIT;
  auto head = http::stream(
      request,
      [&](const http::Head& h) {
        if (h.status < 200 || h.status > 299) return false;
        if (h.content_length && *h.content_length > 0) total = h.content_length;
        return true;
      },
      [&](std::string_view piece) {
        if (!file->write_at(received, piece)) {
          write_failed = true;
          return false;
        }
        if (hash) hash->update(piece);
        received += piece.size();
        if (steps.on_piece) steps.on_piece(received, total);
        return true;
      });
  if (write_failed) return fail(INSTALL_FAILED_MESSAGE);
  if (!head) return fail(DOWNLOAD_FAILED_MESSAGE);
  if (head->status < 200 || head->status > 299) return fail(DOWNLOAD_FAILED_MESSAGE);
  if (!file->flush()) return fail(INSTALL_FAILED_MESSAGE);
  file->close();
  if (steps.on_downloaded) steps.on_downloaded();

  // Nothing is unpacked before the signature has been checked.
  if (!signature) return fail(INSTALL_FAILED_MESSAGE);
  Result<void> verified;
  if (hash) {
    verified = verify_release(updater.key, *signature, hash->finish(), true, release.version);
  } else {
    auto bytes = read_whole(package.path);
    if (!bytes) return fail(INSTALL_FAILED_MESSAGE);
    verified = verify_release(updater.key, *signature, *bytes, false, release.version);
  }
  if (!verified || !steps.installer) return fail(INSTALL_FAILED_MESSAGE);
  if (!steps.installer->install(package.path, release.version)) return fail(INSTALL_FAILED_MESSAGE);
  return {};
}

}  // namespace rz::updater
