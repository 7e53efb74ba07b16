// Which service site a tool's configuration points to, and which API key the tool would send.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "config/documents/tool_documents.h"

namespace rz::config {

struct SiteDetection {
  // None when the tool points to no service.
  std::optional<Site> site;
  // The normalised base URL, with the custom site (and with another service for Claude).
  std::optional<std::string> custom_base_url;

  bool operator==(const SiteDetection&) const = default;
};

SiteDetection detect_site(const ToolDocuments& documents);
// The site alone.
std::optional<Site> detected_site(const ToolDocuments& documents);

// The key the tool would send; an empty text counts as none.
std::optional<std::string> current_key(const ToolDocuments& documents);

// `url` without the slashes it ends with, as base URLs are compared.
inline std::string_view without_trailing_slashes(std::string_view url) {
  while (url.ends_with('/')) url.remove_suffix(1);
  return url;
}

// The table of "model_providers" named by the top-level "model_provider".
const TomlNode* current_provider_table(const TomlDocument& config);

// "razozuz_custom", or it followed by "_" and an unsigned 32-bit number of 2 or more.
bool is_custom_provider_id(std::string_view id);

// A table this program wrote for a custom service.
bool is_owned_custom_provider(const TomlNode& table);

// The provider keys that supply credentials in other ways than auth.json.
inline constexpr std::string_view CREDENTIAL_KEYS[] = {
    "env_key", "env_key_instructions", "experimental_bearer_token", "auth", "aws", "gateway_oauth"};

}  // namespace rz::config
