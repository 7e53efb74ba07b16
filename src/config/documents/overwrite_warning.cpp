#include "config/documents/overwrite_warning.h"

#include "config/documents/workbuddy_entries.h"

namespace rz::config {

std::optional<std::string> overwrite_warning(const ToolDocuments& documents) {
  if (const auto* claude = std::get_if<ClaudeDocuments>(&documents)) {
    const JsonNode& root = claude->settings_json.root();
    if (!root.is_object()) return std::nullopt;
    if (root.find("apiKeyHelper") != nullptr) {
      return "将清空并重建 env，包括其中的模型映射和其他变量。顶层 apiKeyHelper 会保留，可能与新凭据冲突。";
    }
    const JsonNode* env = root.find("env");
    if (env == nullptr || !env->is_object()) return std::nullopt;
    // The old pay-as-you-go address: the site's Claude URL without its "/anthropic".
    Result<std::string> old = service_base_url(Tool::Claude, Site::Ent);
    if (old && old->ends_with("/anthropic")) old->resize(old->size() - std::string_view("/anthropic").size());
    if (std::optional<std::string> url = string_property(*env, "ANTHROPIC_BASE_URL"); url && old) {
      while (!url->empty() && url->back() == '/') url->pop_back();
      if (*url == *old) {
        return "检测到按量版旧地址。若继续使用按量版，请选择按量版并填写 Key。保存时将清空并重建 "
               "env，移除原有模型映射和其他变量。";
      }
    }
    if (!env->members.empty()) return "将清空并重建 env，移除其中的旧凭据、模型映射和其他变量。";
    return std::nullopt;
  }
  if (const auto* wb = std::get_if<WorkBuddyDocuments>(&documents)) {
    if (owned_workbuddy_entry(wb->models_json.root()) != nullptr) {
      return "将更新 Razozuz 添加的 WorkBuddy 模型和密钥，保留其他模型。";
    }
  }
  return std::nullopt;
}

}  // namespace rz::config
