/*
 * Finds the entry that belongs to this program among WorkBuddy's models and checks a model name
 * against the other entries. The lookups take the JSON root and go through models_array(), so a
 * missing, null or wrongly shaped "models" simply counts as having no entries. Ownership is
 * decided in is_owned_workbuddy_entry() alone, which keeps the index, the count and the name check
 * in agreement. The functions that take ToolDocuments unwrap the variant first and have a neutral
 * answer for the other tools.
 */
#include "config/documents/workbuddy_entries.h"

#include "config/documents/tool_documents.h"
#include "core/text.h"

namespace rz::config {
namespace {

const JsonNode* models_array(const JsonNode& root) {
  if (!root.is_object()) return nullptr;
  const JsonNode* models = root.find("models");
  return models != nullptr && models->is_array() ? models : nullptr;
}

// U+0000 to U+001F and U+007F to U+009F.
bool has_control(std::string_view name) {
  for (std::size_t i = 0; i < name.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    if (c < 0x20 || c == 0x7F) return true;
    // UTF-8 writes U+0080 to U+009F as the byte C2 followed by 80 to 9F: U+0085 is C2 85 and is
    // refused, while the no-break space, C2 A0, passes.
    if (c == 0xC2 && i + 1 < name.size()) {
      unsigned char next = static_cast<unsigned char>(name[i + 1]);
      if (next >= 0x80 && next <= 0x9F) return true;
    }
  }
  return false;
}

}  // namespace

bool is_owned_workbuddy_entry(const JsonNode& entry) {
  // A missing or non-string id gives an empty optional, which never equals the constant, so such
  // an entry belongs to someone else.
  return entry.is_object() && string_property(entry, "razozuzProviderId") == OWNED_PROVIDER_ID;
}

std::optional<std::size_t> owned_workbuddy_index(const JsonNode& root) {
  const JsonNode* models = models_array(root);
  if (models == nullptr) return std::nullopt;
  for (std::size_t i = 0; i < models->elements.size(); ++i) {
    if (is_owned_workbuddy_entry(models->elements[i])) return i;
  }
  return std::nullopt;
}

const JsonNode* owned_workbuddy_entry(const JsonNode& root) {
  std::optional<std::size_t> index = owned_workbuddy_index(root);
  // An index was found in this same root, so models_array() can't be null here. The pointer leads
  // into the tree and must not be kept across a change to the document.
  return index ? &models_array(root)->elements[*index] : nullptr;
}

std::size_t count_owned_entries(const JsonNode& root) {
  const JsonNode* models = models_array(root);
  std::size_t count = 0;
  if (models != nullptr) {
    for (const JsonNode& entry : models->elements) count += is_owned_workbuddy_entry(entry) ? 1 : 0;
  }
  return count;
}

Status check_workbuddy_model_name(const JsonNode& root, std::string_view name) {
  if (name.empty() || has_control(name) || name.starts_with("custom-local:")) {
    return fail(std::string(MODEL_PREFIX_MESSAGE));
  }
  if (const JsonNode* models = models_array(root)) {
    for (const JsonNode& entry : models->elements) {
      // The owned entry is skipped so that saving again under the name it already has is no
      // duplicate.
      if (!entry.is_object() || is_owned_workbuddy_entry(entry)) continue;
      std::optional<std::string> id = string_property(entry, "id");
      // Only the stored id is trimmed: " m1 " clashes with the name "m1", but the name itself is
      // compared exactly as passed.
      if (id && trim_unicode_white_space(*id) == name) return fail(std::string(DUPLICATE_MODEL_MESSAGE));
    }
  }
  return ok();
}

std::optional<std::string> workbuddy_model(const ToolDocuments& documents) {
  const auto* wb = std::get_if<WorkBuddyDocuments>(&documents);
  if (wb == nullptr) return std::nullopt;
  const JsonNode* entry = owned_workbuddy_entry(wb->models_json.root());
  return entry == nullptr ? std::nullopt : string_property(*entry, "id");
}

Status check_workbuddy_model(const ToolDocuments& documents, std::string_view name) {
  const auto* wb = std::get_if<WorkBuddyDocuments>(&documents);
  if (wb == nullptr) return ok();
  // Needed before the name check, which sees a root that isn't an object as one without models and
  // would accept the name.
  if (!wb->models_json.root().is_object()) return fail(std::string(JSON_MESSAGE));
  return check_workbuddy_model_name(wb->models_json.root(), name);
}

}  // namespace rz::config
