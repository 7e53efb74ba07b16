#include "config/documents/site_detection.h"

#include <charconv>

#include "catalog/base_url.h"
#include "config/documents/overwrite_warning.h"
#include "config/documents/workbuddy_entries.h"

namespace rz::config {
namespace {

const TomlNode* toml_string(const TomlNode* table, std::string_view key) {
  if (table == nullptr || !table->is_table_like()) return nullptr;
  const TomlNode* item = table->get(key);
  return item != nullptr && item->kind == TomlKind::String ? item : nullptr;
}

std::optional<std::string> non_empty(std::optional<std::string> text) {
  if (text && text->empty()) return std::nullopt;
  return text;
}

const JsonNode* claude_env(const ClaudeDocuments& docs) {
  const JsonNode& root = docs.settings_json.root();
  const JsonNode* env = root.is_object() ? root.find("env") : nullptr;
  return env != nullptr && env->is_object() ? env : nullptr;
}

}  // namespace

const TomlNode* current_provider_table(const TomlDocument& config) {
  const TomlNode* id = toml_string(&config.root(), "model_provider");
  const TomlNode* providers = config.root().get("model_providers");
  if (id == nullptr || providers == nullptr || !providers->is_table_like()) return nullptr;
  const TomlNode* table = providers->get(id->text);
  return table != nullptr && table->is_table_like() ? table : nullptr;
}

bool is_custom_provider_id(std::string_view id) {
  constexpr std::string_view CUSTOM_PROVIDER_ID = "razozuz_custom";
  if (id == CUSTOM_PROVIDER_ID) return true;
  if (!id.starts_with(CUSTOM_PROVIDER_ID) || id.size() < CUSTOM_PROVIDER_ID.size() + 2 ||
      id[CUSTOM_PROVIDER_ID.size()] != '_')
    return false;
  std::string_view number = id.substr(CUSTOM_PROVIDER_ID.size() + 1);
  if (number.starts_with("+")) number.remove_prefix(1);
  if (number.empty()) return false;
  std::uint32_t value = 0;
  auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  return error == std::errc() && end == number.data() + number.size() && value >= 2;
}

bool is_owned_custom_provider(const TomlNode& table) {
  if (!table.is_table_like()) return false;
  const TomlNode* name = toml_string(&table, "name");
  const TomlNode* wire = toml_string(&table, "wire_api");
  const TomlNode* auth = table.get("requires_openai_auth");
  if (name == nullptr || name->text != "razozuz_custom") return false;
  if (wire == nullptr || wire->text != "responses") return false;
  if (auth == nullptr || auth->kind != TomlKind::Boolean || !auth->boolean) return false;
  if (toml_string(&table, "base_url") == nullptr) return false;
  for (std::string_view key : CREDENTIAL_KEYS) {
    if (table.contains(key)) return false;
  }
  return true;
}

std::optional<std::string> current_key(const ToolDocuments& documents) {
  if (const auto* claude = std::get_if<ClaudeDocuments>(&documents)) {
    const JsonNode* env = claude_env(*claude);
    return env == nullptr ? std::nullopt : non_empty(string_property(*env, "ANTHROPIC_AUTH_TOKEN"));
  }
  if (const auto* codex = std::get_if<CodexDocuments>(&documents)) {
    const TomlNode* table = current_provider_table(codex->config_toml);
    if (table == nullptr || table->contains("env_key")) return std::nullopt;
    if (const TomlNode* bearer = table->get("experimental_bearer_token")) {
      if (bearer->kind != TomlKind::String) return std::nullopt;
      return non_empty(bearer->text);
    }
    if (const TomlNode* store = codex->config_toml.root().get("cli_auth_credentials_store")) {
      if (store->kind != TomlKind::String || store->text != "file") return std::nullopt;
    }
    const TomlNode* requires_auth = table->get("requires_openai_auth");
    if (requires_auth == nullptr || requires_auth->kind != TomlKind::Boolean || !requires_auth->boolean) {
      return std::nullopt;
    }
    const JsonNode& auth = codex->auth_json.root();
    if (std::optional<std::string> mode = string_property(auth, "auth_mode"); mode && *mode != "apikey") {
      return std::nullopt;
    }
    return non_empty(string_property(auth, "OPENAI_API_KEY"));
  }
  const auto& wb = std::get<WorkBuddyDocuments>(documents);
  const JsonNode* entry = owned_workbuddy_entry(wb.models_json.root());
  return entry == nullptr ? std::nullopt : non_empty(string_property(*entry, "apiKey"));
}

SiteDetection detect_site(const ToolDocuments& documents) {
  Tool tool = tool_of(documents);
  std::optional<std::string> url;
  bool owned = true;
  bool custom_allowed = false;
  bool chat_suffix = false;
  switch (tool) {
    case Tool::Claude: {
      const JsonNode* env = claude_env(std::get<ClaudeDocuments>(documents));
      if (env != nullptr) url = string_property(*env, "ANTHROPIC_BASE_URL");
      break;
    }
    case Tool::Codex: {
      const TomlDocument& config = std::get<CodexDocuments>(documents).config_toml;
      const TomlNode* table = current_provider_table(config);
      if (const TomlNode* base = toml_string(table, "base_url")) url = base->text;
      const TomlNode* id = toml_string(&config.root(), "model_provider");
      owned = id != nullptr && table != nullptr && is_custom_provider_id(id->text) && is_owned_custom_provider(*table);
      custom_allowed = owned;
      if (!url) {
        if (config.root().contains("model_provider")) return {Site::Other, std::nullopt};
      }
      break;
    }
    case Tool::WorkBuddy: {
      const JsonNode* entry = owned_workbuddy_entry(std::get<WorkBuddyDocuments>(documents).models_json.root());
      if (entry != nullptr) url = string_property(*entry, "url");
      custom_allowed = true;
      chat_suffix = true;
      break;
    }
  }
  if (!url) {
    if (overwrite_warning(documents)) return {Site::Other, std::nullopt};
    return {};
  }

  std::string_view trimmed = without_trailing_slashes(*url);
  for (Site site : {Site::Razozuz, Site::Ent}) {
    Result<std::string> fixed = service_base_url(tool, site);
    if (fixed && *fixed == trimmed) {
      if (current_key(documents)) return {site, std::nullopt};
      return {};
    }
  }
  if (!owned || !current_key(documents)) return {Site::Other, std::nullopt};
  Result<std::string> normalised = catalog::parse_base_url(*url);
  if (!normalised) return {Site::Other, std::nullopt};
  std::string base = *normalised;
  if (chat_suffix) {
    constexpr std::string_view CHAT_COMPLETIONS_SUFFIX = "/chat/completions";
    if (!base.ends_with(CHAT_COMPLETIONS_SUFFIX)) return {Site::Other, std::nullopt};
    base.resize(base.size() - CHAT_COMPLETIONS_SUFFIX.size());
    if (base.find("://") == std::string::npos) return {Site::Other, std::nullopt};
  }
  return {custom_allowed ? Site::Custom : Site::Other, base};
}

std::optional<Site> detected_site(const ToolDocuments& documents) { return detect_site(documents).site; }

}  // namespace rz::config
