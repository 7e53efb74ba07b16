// Codex: one provider table of this program's own in config.toml, named by "model_provider",
// and the API key in auth.json. A provider table that this program did not write is never
// taken over: the id moves on to the next free suffix.
#include "config/documents/site_detection.h"
#include "config/documents/writers.h"

namespace rz::config {
namespace {

std::unexpected<std::string> codex_failure() { return fail(std::string(CODEX_TOML_MESSAGE)); }

// Whether the provider entry under an id belongs to someone else.
bool foreign(const TomlNode& entry, Site site, std::string_view url) {
  if (entry.is_table_like()) {
    const TomlNode* base = entry.get("base_url");
    if (base != nullptr && base->kind == TomlKind::String && without_trailing_slashes(base->text) != url) return true;
    const TomlNode* usage = entry.get("usage_url");
    if (usage != nullptr && usage->kind == TomlKind::String && !usage->text.starts_with(std::string(url) + "/")) {
      return true;
    }
  }
  if (site == Site::Custom) return !entry.is_table_like() || !is_owned_custom_provider(entry);
  return false;
}

}  // namespace

Status set_codex_toml_key(TomlDocument& config, const TomlPath& table, std::string_view key, const TomlScalar& value) {
  if (!config.set(table, key, value)) return codex_failure();
  return ok();
}

Status ensure_toml_table(TomlDocument& config, const TomlPath& parent, std::string_view key) {
  if (!config.ensure_table(parent, key)) return codex_failure();
  return ok();
}

Result<std::vector<std::string>> write_codex(CodexDocuments& documents, Site site, std::string_view url,
                                             std::string_view key, const std::optional<std::string>& model) {
  TomlDocument& config = documents.config_toml;
  const std::string base_id = site == Site::Custom ? "razozuz_custom" : site == Site::Ent ? "razozuz_ent" : "razozuz";

  if (const TomlNode* store = config.root().get("cli_auth_credentials_store")) {
    if (store->kind != TomlKind::String || store->text != "file") {
      RZ_CHECK(set_codex_toml_key(config, {}, "cli_auth_credentials_store", std::string("file")));
    }
  }
  const bool empty_root = config.root().empty();

  std::string id = base_id;
  for (int n = 2;; ++n) {
    const TomlNode* providers = config.root().get("model_providers");
    if (providers == nullptr || !providers->is_table_like()) break;
    const TomlNode* entry = providers->get(id);
    if (entry == nullptr || !foreign(*entry, site, url)) break;
    id = base_id + "_" + std::to_string(n);
  }

  RZ_CHECK(set_codex_toml_key(config, {}, "model_provider", id));
  if (model) {
    RZ_CHECK(set_codex_toml_key(config, {}, "model", *model));
  } else if (empty_root && site != Site::Custom) {
    RZ_CHECK(set_codex_toml_key(config, {}, "model", std::string(DEFAULT_MODEL)));
  }

  RZ_CHECK(ensure_toml_table(config, {}, "model_providers"));
  RZ_CHECK(ensure_toml_table(config, {"model_providers"}, id));
  const TomlPath provider = {"model_providers", id};
  for (std::string_view credential : CREDENTIAL_KEYS) {
    if (!config.remove(provider, credential)) return codex_failure();
  }
  const TomlNode* table = config.table(provider);
  if (table == nullptr || !table->contains("name")) {
    RZ_CHECK(set_codex_toml_key(config, provider, "name", base_id));
  }
  RZ_CHECK(set_codex_toml_key(config, provider, "base_url", std::string(url)));
  RZ_CHECK(set_codex_toml_key(config, provider, "wire_api", std::string("responses")));
  RZ_CHECK(set_codex_toml_key(config, provider, "requires_openai_auth", true));
  if (site == Site::Razozuz) {
    RZ_CHECK(set_codex_toml_key(config, provider, "model_catalog_url", std::string(url) + "/codex/model-catalog.json"));
  } else if (!config.remove(provider, "model_catalog_url")) {
    return codex_failure();
  }

  JsonDocument& auth = documents.auth_json;
  if (!auth.root().is_object()) return fail(std::string(JSON_MESSAGE));
  if (!set_json_property(auth, {}, "auth_mode", std::string("apikey")) ||
      !set_json_property(auth, {}, "OPENAI_API_KEY", std::string(key))) {
    return fail(std::string(JSON_MESSAGE));
  }

  // Read the result back (every edit has re-read what it changed): it must name our table with
  // the values just written.
  const TomlNode* in_use = current_provider_table(config);
  const TomlNode* written_url = in_use == nullptr ? nullptr : in_use->get("base_url");
  const TomlNode* written_id = config.root().get("model_provider");
  if (written_url == nullptr || written_url->kind != TomlKind::String || written_url->text != url ||
      written_id == nullptr || written_id->text != id) {
    return codex_failure();
  }
  return std::vector<std::string>{config.text(), auth.text()};
}

}  // namespace rz::config
