#include "config/documents/overwrite_warning.h"

#include "config/documents/site_detection.h"
#include "config/documents/workbuddy_entries.h"
#include "config/messages.h"

namespace rz::config {

std::optional<std::string> overwrite_warning(const ToolDocuments& documents) {
  if (const auto* claude = std::get_if<ClaudeDocuments>(&documents)) {
    const JsonNode& root = claude->settings_json.root();
    if (!root.is_object()) return std::nullopt;
    if (root.find("apiKeyHelper") != nullptr) {
      return std::string(API_KEY_HELPER_WARNING);
    }
    const JsonNode* env = root.find("env");
    if (env == nullptr || !env->is_object()) return std::nullopt;
    // The old pay-as-you-go address: the site's Claude URL without its "/anthropic".
    Result<std::string> old = service_base_url(Tool::Claude, Site::Ent);
    if (old && old->ends_with("/anthropic")) old->resize(old->size() - std::string_view("/anthropic").size());
    if (std::optional<std::string> url = string_property(*env, "ANTHROPIC_BASE_URL"); url && old) {
      if (without_trailing_slashes(*url) == *old) return std::string(OLD_ENT_ADDRESS_WARNING);
    }
    if (!env->members.empty()) return std::string(ENV_REBUILT_WARNING);
    return std::nullopt;
  }
  if (const auto* wb = std::get_if<WorkBuddyDocuments>(&documents)) {
    if (owned_workbuddy_entry(wb->models_json.root()) != nullptr) {
      return std::string(WORKBUDDY_ENTRY_UPDATED_WARNING);
    }
  }
  return std::nullopt;
}

}  // namespace rz::config
