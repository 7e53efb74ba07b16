#include "account/models.h"

#include <unordered_set>

#include "account/client.h"
#include "account/json_read.h"
#include "account/messages.h"
#include "app/endpoints.h"
#include "catalog/base_url.h"
#include "core/text.h"
#include "core/url.h"

namespace rz::account {
namespace {

constexpr std::size_t MAX_KEY_BYTES = 4096;

constexpr std::string_view EXCLUDED_WORDS[] = {"tts",      "image",     "audio",      "video",
                                               "realtime", "embedding", "embeddings", "transcribe"};

bool is_key_text(std::string_view key) {
  if (key.empty() || key.size() > MAX_KEY_BYTES) return false;
  for (unsigned char c : key) {
    if (c < 0x21 || c > 0x7E) return false;
  }
  return true;
}

bool contains(const std::vector<std::string>& list, std::string_view value) {
  for (const auto& entry : list) {
    if (entry == value) return true;
  }
  return false;
}

bool is_control_or_white_space(char32_t c) {
  return c <= 0x1F || (c >= 0x7F && c <= 0x9F) || is_unicode_white_space(c);
}

bool has_excluded_piece(std::string_view lowered) {
  std::size_t start = 0;
  while (start <= lowered.size()) {
    std::size_t end = lowered.find_first_of("-_/", start);
    if (end == std::string_view::npos) end = lowered.size();
    std::string_view piece = lowered.substr(start, end - start);
    for (auto word : EXCLUDED_WORDS) {
      if (piece == word) return true;
    }
    start = end + 1;
  }
  return false;
}

bool ends_with_strip(std::string& text, std::string_view suffix) {
  if (!text.ends_with(suffix)) return false;
  text.erase(text.size() - suffix.size());
  return true;
}

// Sends a model-list request: the 2xx body, or which failure it was.
enum class ListFailure { NoAnswer, Status, TooLarge, Unreadable };
struct ListAnswer {
  long status = 0;
  std::optional<ListFailure> failure;
  std::string body;
};

ListAnswer fetch_list(const http::Request& request) {
  ListAnswer answer;
  auto response = http::fetch(request);
  if (response) {
    answer.status = response->status;
    if (answer.status < 200 || answer.status > 299) answer.failure = ListFailure::Status;
    else answer.body = std::move(response->body);
    return answer;
  }
  const auto& error = response.error();
  if (!error.status) {
    answer.failure = ListFailure::NoAnswer;
    return answer;
  }
  answer.status = *error.status;
  if (answer.status < 200 || answer.status > 299) answer.failure = ListFailure::Status;
  else if (error.kind == http::ErrorKind::TooLarge) answer.failure = ListFailure::TooLarge;
  else answer.failure = ListFailure::Unreadable;
  return answer;
}

}  // namespace

Result<ModelList> parse_model_list(std::string_view body) {
  auto value = parse_json_unique(body, [](std::span<const std::string> path, std::string_view name) {
    if (path.empty()) return name == "data";
    return path.size() == 2 && path[0] == "data" && path[1] == "[]" &&
           (name == "id" || name == "supported_endpoint_types");
  });
  if (!value || !value->is_object()) return fail(UNEXPECTED_DATA_MESSAGE);
  auto data = value->find("data");
  if (data == value->end() || !data->is_array()) return fail(UNEXPECTED_DATA_MESSAGE);
  ModelList list;
  list.data.reserve(data->size());
  for (auto& element : *data) {
    if (!element.is_object()) return fail(UNEXPECTED_DATA_MESSAGE);
    auto id = element.find("id");
    if (id == element.end() || !id->is_string()) return fail(UNEXPECTED_DATA_MESSAGE);
    Model model;
    model.id = std::move(id->get_ref<std::string&>());
    if (auto types = element.find("supported_endpoint_types"); types != element.end() && !types->is_null()) {
      if (!types->is_array()) return fail(UNEXPECTED_DATA_MESSAGE);
      std::vector<std::string> entries;
      entries.reserve(types->size());
      for (auto& entry : *types) {
        if (!entry.is_string()) return fail(UNEXPECTED_DATA_MESSAGE);
        entries.push_back(std::move(entry.get_ref<std::string&>()));
      }
      model.endpoint_types = std::move(entries);
    }
    list.data.push_back(std::move(model));
  }
  return list;
}

bool is_chat_model(const Model& model) {
  if (model.id.empty()) return false;
  auto code_points = decode_utf8(model.id);
  if (!code_points) return false;
  for (char32_t c : *code_points) {
    if (is_control_or_white_space(c)) return false;
  }
  const std::string lowered = to_ascii_lower(model.id);
  if (lowered.starts_with("codex-auto-review")) return false;
  if (has_excluded_piece(lowered)) return false;
  if (model.endpoint_types) {
    for (const auto& type : *model.endpoint_types) {
      if (type == "image-generation" || type == "embeddings" || type == "openai-video") return false;
    }
  }
  return true;
}

std::vector<std::string> filter_gpt_models(ModelList list) {
  std::vector<std::string> kept;
  std::unordered_set<std::string> seen;
  for (auto& model : list.data) {
    if (model.id.size() < 5 || !model.id.starts_with("gpt-")) continue;
    if (!is_chat_model(model)) continue;
    if (model.endpoint_types && !contains(*model.endpoint_types, "openai")) continue;
    if (!seen.insert(model.id).second) continue;
    kept.push_back(std::move(model.id));
  }
  return kept;
}

ModelCheck classify_models(ModelList list) {
  ModelCheck check;
  check.count = list.data.size();
  for (auto& model : list.data) {
    if (!is_chat_model(model)) continue;
    const auto& types = model.endpoint_types;
    const bool given = types.has_value();
    if (given && contains(*types, "anthropic")) check.claude.push_back(model.id);
    if (given && contains(*types, "openai-response")) {
      check.codex.push_back(model.id);
    } else {
      const std::string lowered = to_ascii_lower(model.id);
      const bool named = (lowered.starts_with("gpt-") && lowered.size() >= 5) ||
                         (lowered.starts_with("codex-") && lowered.size() >= 7);
      if (named && (!given || types->empty() || contains(*types, "openai"))) {
        check.codex_candidates.push_back(model.id);
      }
    }
    if (given && contains(*types, "openai")) check.workbuddy.push_back(model.id);
  }
  std::unordered_set<std::string> seen;
  auto dedup = [&seen](std::vector<std::string>& ids) {
    std::vector<std::string> kept;
    for (auto& id : ids) {
      if (seen.insert(id).second) kept.push_back(std::move(id));
    }
    ids = std::move(kept);
  };
  dedup(check.codex);
  dedup(check.codex_candidates);
  return check;
}

Value model_check_json(const ModelCheck& check) {
  Value value = Value::object();
  value["count"] = check.count;
  value["claude"] = check.claude;
  value["codex"] = check.codex;
  value["codexCandidates"] = check.codex_candidates;
  value["workbuddy"] = check.workbuddy;
  return value;
}

Result<std::string> models_url(const std::optional<std::string>& base_url) {
  if (!base_url) return std::string(app::ENT_ORIGIN) + "/v1/models";
  const std::string normalised = RZ_TRY(catalog::parse_base_url(*base_url));
  auto url = url::parse(normalised);
  if (!url) return fail(std::string(catalog::BASE_URL_MESSAGE));
  std::string path = url->path;
  while (path.ends_with('/')) path.pop_back();
  ends_with_strip(path, "/chat/completions");
  ends_with_strip(path, "/anthropic");
  return url->origin() + path + (path.ends_with("/v1") ? "/models" : "/v1/models");
}

Result<http::Request> build_models_request(const std::string& key, const std::optional<std::string>& base_url) {
  if (!is_key_text(key)) return fail(ENTER_WHOLE_KEY_MESSAGE);
  std::string url = RZ_TRY(models_url(base_url));
  // The site's fixed address must stay HTTPS; a custom service may be plain http.
  auto client = RZ_TRY(service_client(!base_url.has_value()));
  auto request = client.request("GET", std::move(url));
  set_bearer(request, key);
  return request;
}

Result<Value> razozuz_gpt_models() {
  auto client = RZ_TRY(service_client(true));
  auto request = client.request("GET", std::string(app::STANDARD_API_ORIGIN) + "/openai/v1/models");
  auto answer = fetch_list(request);
  if (answer.failure) {
    switch (*answer.failure) {
      case ListFailure::NoAnswer: return fail(CONNECT_FAILED_MESSAGE);
      case ListFailure::Status: return fail(GPT_LIST_UNAVAILABLE_MESSAGE);
      case ListFailure::TooLarge: return fail(MODEL_LIST_TOO_LARGE_MESSAGE);
      case ListFailure::Unreadable: return fail(UNEXPECTED_DATA_MESSAGE);
    }
  }
  auto list = RZ_TRY(parse_model_list(answer.body));
  return Value(filter_gpt_models(std::move(list)));
}

Result<Value> check_models(const std::string& key, const std::optional<std::string>& base_url) {
  const std::string label = base_url ? CUSTOM_SITE_LABEL : ENT_SITE_LABEL;
  auto request = RZ_TRY(build_models_request(key, base_url));
  auto answer = fetch_list(request);
  if (answer.failure) {
    switch (*answer.failure) {
      case ListFailure::NoAnswer: return fail(SITE_UNREACHABLE_PREFIX + label + SITE_UNREACHABLE_SUFFIX);
      case ListFailure::Status:
        if (answer.status == 401 || answer.status == 403) {
          return fail(label + KEY_REFUSED_SUFFIX);
        }
        return fail(CHECK_UNAVAILABLE_MESSAGE);
      case ListFailure::TooLarge: return fail(MODEL_LIST_TOO_LARGE_MESSAGE);
      case ListFailure::Unreadable: return fail(UNEXPECTED_DATA_MESSAGE);
    }
  }
  auto list = RZ_TRY(parse_model_list(answer.body));
  return model_check_json(classify_models(std::move(list)));
}

}  // namespace rz::account
