// OpenAI-style model lists: reading an answer, telling chat models from the rest, the models
// endpoint of a base URL, the standard site's GPT list and the keyed check of a service.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "account/messages.h"
#include "core/http.h"
#include "core/json.h"
#include "core/result.h"

namespace rz::account {

struct Model {
  std::string id;
  // "supported_endpoint_types": none when absent or null; an empty list is a given list.
  std::optional<std::vector<std::string>> endpoint_types;
};

struct ModelList {
  std::vector<Model> data;
};

// The body as a model list; UNEXPECTED_DATA_MESSAGE when it is not one (a repeated "data",
// "id" or "supported_endpoint_types" included; other members are ignored).
Result<ModelList> parse_model_list(std::string_view body);

// Drops speech, image, audio, video, real-time, embedding and transcription models, and ids
// that are empty or hold control or white-space characters.
bool is_chat_model(const Model& model);

// The GPT chat models of the standard site's list, each once, in list order.
std::vector<std::string> filter_gpt_models(ModelList list);

// The suggestions per tool of a checked list.
struct ModelCheck {
  std::uint64_t count = 0;
  std::vector<std::string> claude;
  std::vector<std::string> codex;
  std::vector<std::string> codex_candidates;
  std::vector<std::string> workbuddy;
};

ModelCheck classify_models(ModelList list);

// {"count", "claude", "codex", "codexCandidates", "workbuddy"}.
Value model_check_json(const ModelCheck& check);

// The models endpoint: the pay-as-you-go site's without a base URL, else derived from it.
Result<std::string> models_url(const std::optional<std::string>& base_url);

// The keyed GET of a service's model list; nothing is sent.
Result<http::Request> build_models_request(const std::string& key, const std::optional<std::string>& base_url);

// The standard site's public list, filtered to GPT chat models: a JSON array of ids.
Result<Value> razozuz_gpt_models();

// The pay-as-you-go site's (no base URL) or a custom service's list, checked with the key and
// sorted per tool.
Result<Value> check_models(const std::string& key, const std::optional<std::string>& base_url);

}  // namespace rz::account
