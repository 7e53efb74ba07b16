// Writing the service settings into a tool's parsed documents: only the members this program
// owns change, and the new text of each file is printed. Nothing here touches the disk.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/documents/tool_documents.h"
#include "core/json.h"

namespace rz::config {

// The model written when none is chosen (Codex on an empty file, and WorkBuddy).
inline constexpr std::string_view DEFAULT_MODEL = "gpt-6.2-sol";

// The new texts in the tool's file order, or the user's message (then nothing is printed).
Result<std::vector<std::string>> write_documents(ToolDocuments documents, Site site, std::string_view url,
                                                 std::string_view key, const std::optional<std::string>& model);

// Replaces the value of the member of that decoded name, keeping its place, spelling and
// comments, or appends the member as the object's last.
ParseStatus set_json_property(JsonDocument& document, const JsonPath& object, std::string_view name,
                              const Value& value);

Result<std::vector<std::string>> write_claude(ClaudeDocuments& documents, std::string_view url, std::string_view key,
                                              const std::optional<std::string>& model);
Result<std::vector<std::string>> write_codex(CodexDocuments& documents, Site site, std::string_view url,
                                             std::string_view key, const std::optional<std::string>& model);
Result<std::vector<std::string>> write_workbuddy(WorkBuddyDocuments& documents, std::string_view url,
                                                 std::string_view key, const std::optional<std::string>& model);

// Codex's table operations: any failure gives the Codex message.
Status set_codex_toml_key(TomlDocument& config, const TomlPath& table, std::string_view key, const TomlScalar& value);
Status ensure_toml_table(TomlDocument& config, const TomlPath& parent, std::string_view key);

}  // namespace rz::config
