// The parsed configuration files of one tool: the gate every detection, warning and write
// starts from. A file that can't be read safely is refused here, so nothing is ever written
// from a misread file.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "config/documents/json_document.h"
#include "config/documents/toml_document.h"
#include "config/messages.h"
#include "config/tool.h"
#include "core/result.h"

namespace rz::config {

struct ClaudeDocuments {
  JsonDocument settings_json;  // relaxed
};

struct CodexDocuments {
  TomlDocument config_toml;
  JsonDocument auth_json;  // strict
};

struct WorkBuddyDocuments {
  JsonDocument models_json;  // strict; a bare array is read as {"models":[...]}
};

using ToolDocuments = std::variant<ClaudeDocuments, CodexDocuments, WorkBuddyDocuments>;

Tool tool_of(const ToolDocuments& documents);

// `contents`: one entry per file of the tool, in the tool's file order; none for a file that
// doesn't exist.
Result<ToolDocuments> parse_documents(Tool tool, const std::vector<std::optional<std::string>>& contents);

// Refuses an object (or anything else) whose member names repeat or don't decode.
Status check_unique_keys(const JsonNode& object);

// The decoded text of the named member when it is a string literal that decodes.
std::optional<std::string> string_property(const JsonNode& object, std::string_view name);

}  // namespace rz::config
