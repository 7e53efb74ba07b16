/*
 * Turns the raw texts of one tool's files into a ToolDocuments value, or into the message for the
 * user. parse_documents() checks the number of texts and hands them to the parser of that tool,
 * which replaces an absent file with an empty document, parses, and then checks the shape that
 * later code relies on. The first failed check ends the work, so a caller gets either the whole
 * set or none of it. check_unique_keys() and string_property() are the shared helpers.
 */
#include "config/documents/tool_documents.h"

#include <set>

#include "config/documents/workbuddy_entries.h"
#include "core/text.h"

namespace rz::config {
namespace {

constexpr std::string_view EMPTY_OBJECT = "{}\n";

Result<ToolDocuments> parse_claude(const std::optional<std::string>& file) {
  // Only an absent file becomes an empty object; a file that exists is parsed as it is, even when
  // it is empty.
  std::string text = file ? *file : std::string(EMPTY_OBJECT);
  ParseResult<JsonDocument> doc = JsonDocument::parse(std::move(text), JsonMode::Relaxed);
  if (!doc) return fail(std::string(JSON_MESSAGE));
  const JsonNode& root = doc->root();
  if (!root.is_object()) return fail(std::string(JSON_MESSAGE));
  RZ_CHECK(check_unique_keys(root));
  if (const JsonNode* env = root.find("env")) {
    // An env of another kind, null included, is refused rather than treated as absent.
    if (!env->is_object()) return fail(std::string(JSON_MESSAGE));
    RZ_CHECK(check_unique_keys(*env));
  }
  return ClaudeDocuments{std::move(*doc)};
}

Result<ToolDocuments> parse_codex(const std::optional<std::string>& config, const std::optional<std::string>& auth) {
  // Empty text is a valid TOML document with no keys, but not valid JSON, so the absent auth file
  // needs "{}" instead.
  ParseResult<TomlDocument> toml = TomlDocument::parse(config ? *config : std::string());
  if (!toml) return fail(std::string(CODEX_TOML_MESSAGE));
  ParseResult<JsonDocument> json = JsonDocument::parse(auth ? *auth : std::string(EMPTY_OBJECT), JsonMode::Strict);
  if (!json || !json->root().is_object()) return fail(std::string(JSON_MESSAGE));
  RZ_CHECK(check_unique_keys(json->root()));
  return CodexDocuments{std::move(*toml), std::move(*json)};
}

Result<ToolDocuments> parse_workbuddy(const std::optional<std::string>& file) {
  std::string_view text = file ? std::string_view(*file) : std::string_view();
  while (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  // The trimmed view chooses the case and is used to wrap an array: [{"id":"a"}] becomes
  // {"models":[{"id":"a"}]}. Blank text and null count as an empty object. Other text is parsed
  // untrimmed, so blanks around the object stay in the source.
  std::string_view trimmed = trim_unicode_white_space(text);
  std::string source;
  if (trimmed.empty() || trimmed == "null") {
    source = EMPTY_OBJECT;
  } else if (trimmed.starts_with("[")) {
    source = "{\"models\":" + std::string(trimmed) + "}";
  } else {
    source = std::string(text);
  }
  ParseResult<JsonDocument> doc = JsonDocument::parse(std::move(source), JsonMode::Strict);
  if (!doc) return fail(std::string(WORKBUDDY_MESSAGE));
  const JsonNode& root = doc->root();
  if (!root.is_object()) return fail(std::string(WORKBUDDY_MESSAGE));
  // A null "models" passes like a missing one; write_workbuddy() replaces it with an array before
  // adding to it.
  if (const JsonNode* models = root.find("models"); models && models->kind != JsonKind::Null) {
    if (!models->is_array()) return fail(std::string(WORKBUDDY_MESSAGE));
    for (const JsonNode& entry : models->elements) {
      if (!entry.is_object()) return fail(std::string(WORKBUDDY_MESSAGE));
      RZ_CHECK(check_unique_keys(entry));
    }
  }
  if (const JsonNode* available = root.find("availableModels"); available && available->kind != JsonKind::Null) {
    if (!available->is_array()) return fail(std::string(WORKBUDDY_MESSAGE));
    for (const JsonNode& id : available->elements) {
      if (!id.is_string()) return fail(std::string(WORKBUDDY_MESSAGE));
    }
  }
  // owned_workbuddy_index() stops at the first owned entry, so with two of them a write would
  // update one and leave the other stale.
  if (count_owned_entries(root) > 1) return fail(std::string(WORKBUDDY_MESSAGE));
  RZ_CHECK(check_unique_keys(root));
  return WorkBuddyDocuments{std::move(*doc)};
}

}  // namespace

Tool tool_of(const ToolDocuments& documents) {
  // The numbers follow the order of the alternatives in ToolDocuments; reordering the variant
  // means changing them too.
  switch (documents.index()) {
    case 0: return Tool::Claude;
    case 1: return Tool::Codex;
    default: return Tool::WorkBuddy;
  }
}

Result<ToolDocuments> parse_documents(Tool tool, const std::vector<std::optional<std::string>>& contents) {
  // Codex has two files, and their order matters: the config text comes first, the auth text
  // second.
  std::size_t expected = tool == Tool::Codex ? 2 : 1;
  if (contents.size() != expected) return fail(std::string(FILE_COUNT_MESSAGE));
  switch (tool) {
    case Tool::Claude: return parse_claude(contents[0]);
    case Tool::Codex: return parse_codex(contents[0], contents[1]);
    case Tool::WorkBuddy: return parse_workbuddy(contents[0]);
  }
  return fail(std::string(FILE_COUNT_MESSAGE));
}

Status check_unique_keys(const JsonNode& object) {
  if (!object.is_object()) return fail(std::string(JSON_MESSAGE));
  std::set<std::string_view> seen;
  for (const JsonMember& member : object.members) {
    if (!member.name || !seen.insert(*member.name).second) return fail(std::string(JSON_MESSAGE));
  }
  return ok();
}

std::optional<std::string> string_property(const JsonNode& object, std::string_view name) {
  if (!object.is_object()) return std::nullopt;
  const JsonNode* value = object.find(name);
  if (value == nullptr || !value->is_string()) return std::nullopt;
  // text is itself optional, so a string literal that couldn't be decoded also gives none.
  return value->text;
}

}  // namespace rz::config
