// WorkBuddy's "models" entries: which one this program owns, and the rules for the model name
// that the owned entry carries.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "config/documents/json_document.h"
#include "config/documents/tool_documents.h"
#include "config/messages.h"
#include "core/result.h"

namespace rz::config {

// What the program's own entry carries as its "razozuzProviderId".
inline constexpr std::string_view OWNED_PROVIDER_ID = "razozuz";

// An entry whose "razozuzProviderId" is the string OWNED_PROVIDER_ID exactly.
bool is_owned_workbuddy_entry(const JsonNode& entry);
// The index in "models" of the first owned entry.
std::optional<std::size_t> owned_workbuddy_index(const JsonNode& root);
const JsonNode* owned_workbuddy_entry(const JsonNode& root);
std::size_t count_owned_entries(const JsonNode& root);

Status check_workbuddy_model_name(const JsonNode& root, std::string_view name);

// The owned entry's "id" as it stands; none for other tools, without an owned entry or when
// "id" is not a string.
std::optional<std::string> workbuddy_model(const ToolDocuments& documents);
// The name rules for WorkBuddy documents; ok for the other tools.
Status check_workbuddy_model(const ToolDocuments& documents, std::string_view name);

}  // namespace rz::config
