// The signed refresh of the catalog: a newer catalog may replace the built-in one while the
// program runs, but only as a signed document (`Envelope`) that verifies under the catalog
// public key and keeps every built-in application's kind, package and command.
//
// The road is entered only when both a source address and a public key are configured; this
// build configures neither, so `catalog` with `refresh` true answers the current list.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "catalog/records.h"
#include "core/result.h"

namespace rz::app {
class AppHandle;
}

namespace rz::catalog {

// Largest accepted body, the whole `Envelope`.
inline constexpr std::size_t CATALOG_BODY_LIMIT = 524288;
// Most applications a candidate catalog may hold.
inline constexpr std::size_t CATALOG_APP_LIMIT = 40;

inline constexpr const char* CATALOG_FETCH_FAILED_MESSAGE = "无法获取最新版本，请切换下载源或检查网络。";
inline constexpr const char* CATALOG_REJECTED_MESSAGE = "应用目录校验失败，保留上次可用的目录。";
inline constexpr const char* CACHE_DIR_NOT_FOUND_MESSAGE = "无法定位缓存目录";
inline constexpr const char* CACHE_DIR_NOT_CREATED_MESSAGE = "无法创建目录缓存";

// The signed document: `payload` is the JSON text of a catalog, `signature` the standard
// Base64 of the Ed25519 signature over the payload's UTF-8 bytes.
struct Envelope {
  std::string payload;
  std::string signature;
};

// Reads an envelope by the catalog's reading rules; the error says what is wrong and where.
ParseResult<Envelope> read_envelope(std::string_view text);

// The verified and validated catalog of a response body, or none (never says why). The key is
// standard Base64 of the raw 32-byte Ed25519 public key, surrounding white space ignored; the
// signature is taken as it stands; both must be canonical Base64.
std::optional<Catalog> verify_envelope(std::string_view body, std::string_view public_key);

// Whether the candidate may replace the built-in catalog.
bool validate_catalog(const Catalog& candidate);

// "catalog.json" in the application's cache folder, or CACHE_DIR_NOT_FOUND_MESSAGE.
Result<std::filesystem::path> catalog_cache_path(const app::AppHandle& app);

// Where a signed catalog is fetched and the key it must verify under.
struct CatalogSource {
  std::string url;
  std::string public_key;
};

// The configured source; none in this build.
std::optional<CatalogSource> configured_catalog_source();

// Fetches, verifies and accepts a newer catalog from the source. The directory and the CLI
// registry are either swapped together or left as they were.
Status refresh_catalog(const app::AppHandle& app, const CatalogSource& source);

// The part after the download: verifies the body and, when its catalog is newer than the
// current one, stores the body as the cache file and swaps the catalog and the CLI registry in,
// all under the directory's write lock.
Status accept_catalog_body(const app::AppHandle& app, std::string_view body, std::string_view public_key);

}  // namespace rz::catalog
