// WorkBuddy: one entry of this program's own in "models", pointed at the service; entries of
// the user or of other programs are never changed.
#include "config/documents/workbuddy_entries.h"
#include "config/documents/writers.h"

namespace rz::config {
namespace {

std::unexpected<std::string> workbuddy_failure() { return fail(std::string(WORKBUDDY_MESSAGE)); }

}  // namespace

Result<std::vector<std::string>> write_workbuddy(WorkBuddyDocuments& documents, std::string_view url,
                                                 std::string_view key, const std::optional<std::string>& model) {
  JsonDocument& doc = documents.models_json;
  if (!doc.root().is_object()) return fail(std::string(JSON_MESSAGE));
  const std::string name = model ? *model : std::string(DEFAULT_MODEL);
  RZ_CHECK(check_workbuddy_model_name(doc.root(), name));

  std::optional<std::size_t> index = owned_workbuddy_index(doc.root());
  if (!index) {
    const JsonNode* models = doc.root().find("models");
    if (models == nullptr) {
      if (!doc.append_property({}, "models", Value::array())) return workbuddy_failure();
    } else if (models->kind == JsonKind::Null) {
      if (!doc.replace_value({std::string("models")}, Value::array())) return workbuddy_failure();
    }
    // The new entry goes in whole, with its members in their fixed order and one member a
    // line, as any object that gets members is laid out; "id", "url" and "apiKey" get their
    // values below, as in an entry that already existed.
    Value created = Value::object();
    created["razozuzProviderId"] = std::string(OWNED_PROVIDER_ID);
    created["name"] = "Razozuz";
    created["vendor"] = "Razozuz";
    created["supportsToolCall"] = true;
    created["id"] = name;
    created["url"] = std::string(url);
    created["apiKey"] = std::string(key);
    if (!doc.append_element({std::string("models")}, created, false)) return workbuddy_failure();
    const JsonNode* array = doc.root().find("models");
    if (array == nullptr || !array->is_array() || array->elements.empty() || !array->elements.back().is_object()) {
      return workbuddy_failure();
    }
    index = array->elements.size() - 1;
  }
  const JsonPath entry = {std::string("models"), *index};
  std::optional<std::string> old = string_property(*doc.at(entry), "id");
  if (!set_json_property(doc, entry, "id", name) || !set_json_property(doc, entry, "url", std::string(url)) ||
      !set_json_property(doc, entry, "apiKey", std::string(key))) {
    return workbuddy_failure();
  }

  const JsonNode* available = doc.root().find("availableModels");
  if (available != nullptr && available->is_array() && !available->elements.empty()) {
    bool present = false;
    std::vector<std::size_t> stale;
    for (std::size_t i = 0; i < available->elements.size(); ++i) {
      const JsonNode& element = available->elements[i];
      if (!element.is_string() || !element.text) return workbuddy_failure();
      if (*element.text == name) {
        present = true;
      } else if (old && *element.text == *old) {
        stale.push_back(i);
      }
    }
    const JsonPath list = {std::string("availableModels")};
    for (auto it = stale.rbegin(); it != stale.rend(); ++it) {
      if (!doc.remove_element(list, *it)) return workbuddy_failure();
    }
    if (!present && !doc.append_element(list, name)) return workbuddy_failure();
  }
  return std::vector<std::string>{doc.text()};
}

}  // namespace rz::config
