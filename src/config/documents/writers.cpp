/*
 * Puts the service's address, key and model into parsed documents and returns the resulting texts.
 * write_documents() picks the writer by the alternative the variant holds. It takes the documents
 * by value, so the edits are made on its own object and a failure halfway leaves no text behind.
 */
#include "config/documents/writers.h"

namespace rz::config {

ParseStatus set_json_property(JsonDocument& document, const JsonPath& object, std::string_view name,
                              const Value& value) {
  return document.set_property(object, name, value);
}

Result<std::vector<std::string>> write_claude(ClaudeDocuments& documents, std::string_view url, std::string_view key,
                                              const std::optional<std::string>& model) {
  // Built from nothing and set as a whole, so other variables in an existing env are dropped.
  // Without a model, an earlier ANTHROPIC_MODEL disappears too.
  Value env = Value::object();
  env["ANTHROPIC_BASE_URL"] = std::string(url);
  env["ANTHROPIC_AUTH_TOKEN"] = std::string(key);
  if (model) env["ANTHROPIC_MODEL"] = *model;
  JsonDocument& settings = documents.settings_json;
  if (!settings.root().is_object()) return fail(std::string(JSON_MESSAGE));
  // The empty path stands for the root object.
  if (!set_json_property(settings, {}, "env", env)) return fail(std::string(JSON_MESSAGE));
  return std::vector<std::string>{settings.text()};
}

Result<std::vector<std::string>> write_documents(ToolDocuments documents, Site site, std::string_view url,
                                                 std::string_view key, const std::optional<std::string>& model) {
  if (auto* claude = std::get_if<ClaudeDocuments>(&documents)) return write_claude(*claude, url, key, model);
  if (auto* codex = std::get_if<CodexDocuments>(&documents)) return write_codex(*codex, site, url, key, model);
  // The two tests above leave only this alternative, so get() finds it.
  return write_workbuddy(std::get<WorkBuddyDocuments>(documents), url, key, model);
}

}  // namespace rz::config
