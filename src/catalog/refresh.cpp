/*
 * Replaces the running catalog with a newer signed one. A download limited in time and size passes
 * its body to accept_catalog_body, which has the signature and content verified before it takes
 * the directory's write lock. Under that lock it compares revisions, writes the cache file, and
 * only then changes the CLI registry and the current catalog, so a step that returns a failure
 * leaves both as they were. The detailed reason for a refusal is dropped on the way, and callers
 * see one of a few fixed messages.
 */
#include "catalog/refresh.h"

#include <algorithm>
#include <chrono>
#include <set>
#include <stdexcept>

#include "app/app_handle.h"
#include "app/endpoints.h"
#include "catalog/builtin.h"
#include "catalog/cli_registry.h"
#include "catalog/directory.h"
#include "catalog/document.h"
#include "catalog/record_reader.h"
#include "core/base64.h"
#include "core/crypto.h"
#include "core/http.h"
#include "core/semver.h"
#include "core/text.h"
#include "platform/path_text.h"
#include "platform/temporary_files.h"

namespace rz::catalog {
namespace {

// Neither is configured in this build; the refresh road starts only when both are set.
constexpr std::string_view CATALOG_SOURCE_URL = "";
constexpr std::string_view CATALOG_PUBLIC_KEY = "";

// The payload stays a string here. The signature covers its exact bytes, so it has to be verified
// in this form before it is read as a catalog.
ParseResult<Envelope> read_envelope_node(const JsonNode& node) {
  static constexpr std::string_view fields[] = {"payload", "signature"};
  static constexpr bool required[] = {true, true};
  Envelope envelope;
  RZ_CHECK(
      reader::read_record(node, "Envelope", fields, required, [&](std::size_t f, const JsonNode& v) -> ParseStatus {
        std::string value = RZ_TRY(reader::text(v, fields[f]));
        (f == 0 ? envelope.payload : envelope.signature) = std::move(value);
        return {};
      }));
  return envelope;
}

// Lower-case ASCII letters, digits and hyphens only: "codex-app" passes, "Codex" and the empty
// text do not.
bool valid_catalog_id(std::string_view id) {
  return !id.empty() && std::all_of(id.begin(), id.end(), [](char c) {
    return c == '-' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z');
  });
}

bool is_instruction_file_name(std::string_view name) {
  return name == "AGENTS.md" || name == "CLAUDE.md" || name == "GEMINI.md";
}

const App* find_app(const Catalog& catalog, const AppId& id) {
  for (const App& app : catalog.apps) {
    if (app.id == id) return &app;
  }
  return nullptr;
}

// Checks one application by itself, then against the built-in application of the same id if there
// is one. Duplicates and missing built-in applications are left to validate_catalog, which sees
// the whole list.
bool valid_candidate_app(const App& app, const Catalog& reference) {
  if (!valid_catalog_id(app.id.text())) return false;
  if (app.homepage.size() < 8 || !app.homepage.starts_with("https://")) return false;
  if (app.instruction_file && (app.kind != Kind::Cli || !is_instruction_file_name(*app.instruction_file))) {
    return false;
  }
  // Only command-line tools need a semantic version; for other kinds the text is not checked.
  if (app.version && app.kind == Kind::Cli && !parse_semver(*app.version)) return false;
  if (app.id.is(Builtin::Node) && app.hidden) return false;
  // For a built-in id the kind, package and command are fixed, so a candidate that gives `claude`
  // a different npm package is refused. Fields such as the name, icon, version and assets may
  // change.
  if (const App* builtin = find_app(reference, app.id)) {
    if (app.kind != builtin->kind || app.package != builtin->package || app.bin != builtin->bin) {
      return false;
    }
    return app.kind != Kind::Cli || instruction_file(app) == instruction_file(*builtin);
  }
  // An id outside the built-in catalog can only be a command-line tool. An absent command or
  // package is passed on as empty text for valid_cli_spec to judge.
  return app.kind == Kind::Cli &&
         valid_cli_spec(CliSpec{app.id.text(), app.bin.value_or(""), app.package.value_or("")});
}

}  // namespace

ParseResult<Envelope> read_envelope(std::string_view text) {
  JsonNode root = RZ_TRY(read_json_document(text));
  return read_envelope_node(root);
}

std::optional<Catalog> verify_envelope(std::string_view body, std::string_view public_key) {
  // Checked here as well as in the download, because accept_catalog_body can be given a body
  // directly. Exactly 524288 bytes still passes.
  if (body.size() > CATALOG_BODY_LIMIT) return std::nullopt;
  auto envelope = read_envelope(body);
  if (!envelope) return std::nullopt;
  auto key = base64_decode(trim_unicode_white_space(public_key));
  // A raw Ed25519 public key is 32 bytes and a signature 64; both lengths are settled before the
  // verify call.
  if (!key || key->size() != 32) return std::nullopt;
  auto signature = base64_decode(envelope->signature);
  if (!signature || signature->size() != 64) return std::nullopt;
  // Must stay ahead of read_catalog, so that no payload is parsed as a catalog until its signature
  // has verified.
  if (!ed25519_verify(*key, envelope->payload, *signature)) return std::nullopt;
  auto catalog = read_catalog(envelope->payload);
  if (!catalog || !validate_catalog(*catalog)) return std::nullopt;
  return std::move(*catalog);
}

bool validate_catalog(const Catalog& candidate) {
  const Catalog reference = read_builtin_catalog();
  // An equal revision passes, since the comparison is with the built-in catalog. Whether the
  // candidate is newer than the current one is decided in accept_catalog_body.
  if (candidate.revision < reference.revision) return false;
  if (candidate.apps.size() > CATALOG_APP_LIMIT) return false;
  std::set<std::string, std::less<>> ids;
  for (const App& app : candidate.apps) {
    if (!ids.insert(app.id.text()).second) return false;
    if (!valid_candidate_app(app, reference)) return false;
  }
  // Additional applications are allowed, but every built-in id must still be present.
  return std::all_of(reference.apps.begin(), reference.apps.end(),
                     [&](const App& builtin) { return ids.contains(builtin.id.text()); });
}

Result<std::filesystem::path> catalog_cache_path(const app::AppHandle& app) {
  auto data = app.ports().folders.local_app_data();
  // A relative folder would make the cache location depend on the working directory, so it is
  // treated as not found.
  if (!data || !platform::path_is_absolute(*data)) return fail(CACHE_DIR_NOT_FOUND_MESSAGE);
  return *data / app::APPLICATION_ID / "cache" / "catalog.json";
}

std::optional<CatalogSource> configured_catalog_source() {
  const std::string_view url = trim_unicode_white_space(CATALOG_SOURCE_URL);
  const std::string_view key = trim_unicode_white_space(CATALOG_PUBLIC_KEY);
  // Text of white space alone counts as unset, and one value without the other gives no source.
  if (url.empty() || key.empty()) return std::nullopt;
  return CatalogSource{std::string(url), std::string(key)};
}

Status refresh_catalog(const app::AppHandle& app, const CatalogSource& source) {
  http::Request request;
  request.url = source.url;
  request.connect_timeout = std::chrono::seconds(10);
  request.total_timeout = std::chrono::seconds(60);
  request.stall_timeout = std::chrono::seconds(30);
  request.max_body = CATALOG_BODY_LIMIT;
  auto response = http::fetch(request);
  if (!response) {
    // The status decides how an oversized body is reported: with 503 it is a failed fetch, with
    // 200 a rejected catalog.
    const bool error_status =
        response.error().status && *response.error().status >= 400 && *response.error().status <= 599;
    if (response.error().kind == http::ErrorKind::TooLarge && !error_status) {
      return fail(CATALOG_REJECTED_MESSAGE);
    }
    return fail(CATALOG_FETCH_FAILED_MESSAGE);
  }
  // A completed fetch can still carry an error status, and its body must not go on to
  // verification.
  if (response->status >= 400 && response->status <= 599) return fail(CATALOG_FETCH_FAILED_MESSAGE);
  return accept_catalog_body(app, response->body, source.public_key);
}

Status accept_catalog_body(const app::AppHandle& app, std::string_view body, std::string_view public_key) {
  auto accepted = verify_envelope(body, public_key);
  if (!accepted) return fail(CATALOG_REJECTED_MESSAGE);
  auto directory = app.directory();
  if (!directory) throw std::logic_error("the catalog is read before it is registered");
  return directory->write([&](Catalog& current) -> Status {
    // Compared under the lock, so that a refresh finishing late cannot put an older catalog over a
    // newer one. If both revisions are 7, this succeeds without touching the file or the registry.
    if (accepted->revision <= current.revision) return ok();
    const std::filesystem::path path = RZ_TRY(catalog_cache_path(app));
    const std::filesystem::path folder = path.parent_path();
    if (folder.empty()) return fail(CATALOG_REJECTED_MESSAGE);
    auto& fs = app.ports().fs;
    if (!fs.create_directories(folder, platform::FileMode::Default)) {
      return fail(CACHE_DIR_NOT_CREATED_MESSAGE);
    }
    // Stores the received body, signature included, rather than a rewritten catalog, so the file
    // can be verified again.
    if (!platform::replace_through_temporary(fs, path, body, platform::FileMode::Default)) {
      return fail(CATALOG_REJECTED_MESSAGE);
    }
    // Runs after the last step that can return a failure, and before the move below empties
    // `accepted`.
    apply_cli_specs(*accepted);
    current = std::move(*accepted);
    return ok();
  });
}

}  // namespace rz::catalog
