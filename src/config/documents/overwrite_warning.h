// The text that tells the user which of a tool's settings a write would replace.
#pragma once

#include <optional>
#include <string>

#include "config/documents/tool_documents.h"

namespace rz::config {

std::optional<std::string> overwrite_warning(const ToolDocuments& documents);

}  // namespace rz::config
