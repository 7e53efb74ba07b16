#include "config/tool.h"

#include "app/endpoints.h"
#include "config/messages.h"

namespace rz::config {
namespace {

constexpr std::string_view CLAUDE_FILES[] = {"settings.json"};
constexpr std::string_view CODEX_FILES[] = {"config.toml", "auth.json"};
constexpr std::string_view WORKBUDDY_FILES[] = {"models.json"};

}  // namespace

std::string_view tool_display_name(Tool tool) {
  switch (tool) {
    case Tool::Claude: return "Claude";
    case Tool::Codex: return "Codex";
    case Tool::WorkBuddy: return "WorkBuddy";
  }
  return "";
}

Result<Tool> tool_for_app(const catalog::AppId& app_id) {
  if (auto tool = app_id.tool()) return *tool;
  return fail(std::string(UNKNOWN_APP_MESSAGE));
}

std::string_view tool_folder_variable(Tool tool) {
  switch (tool) {
    case Tool::Claude: return "CLAUDE_CONFIG_DIR";
    case Tool::Codex: return "CODEX_HOME";
    case Tool::WorkBuddy: return "WORKBUDDY_CONFIG_DIR";
  }
  return "";
}

std::string_view tool_default_folder(Tool tool) {
  switch (tool) {
    case Tool::Claude: return ".claude";
    case Tool::Codex: return ".codex";
    case Tool::WorkBuddy: return ".workbuddy";
  }
  return "";
}

std::span<const std::string_view> tool_files(Tool tool) {
  switch (tool) {
    case Tool::Claude: return CLAUDE_FILES;
    case Tool::Codex: return CODEX_FILES;
    case Tool::WorkBuddy: return WORKBUDDY_FILES;
  }
  return {};
}

Result<std::string> service_base_url(Tool tool, Site site) {
  const bool ent = site == Site::Ent;
  if (!ent && site != Site::Razozuz) return fail(std::string(UNKNOWN_SITE_MESSAGE));
  std::string origin(ent ? app::ENT_ORIGIN : app::STANDARD_API_ORIGIN);
  switch (tool) {
    case Tool::Claude: return origin + "/anthropic";
    case Tool::Codex: return origin + (ent ? "/v1" : "/openai");
    case Tool::WorkBuddy: return origin + (ent ? "/v1/chat/completions" : "/openai/v1/chat/completions");
  }
  return fail(std::string(UNKNOWN_SITE_MESSAGE));
}

}  // namespace rz::config
