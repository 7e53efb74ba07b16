#include "account/configure.h"

#include "account/client.h"
#include "account/credentials.h"
#include "account/json_read.h"
#include "account/messages.h"
#include "account/os_name.h"
#include "config/service.h"
#include "core/crypto.h"
#include "core/text.h"

namespace rz::account {
namespace {

constexpr std::size_t MAX_KEY_BYTES = 4096;
constexpr catalog::Site STANDARD_SITE = catalog::Site::Razozuz;

bool is_key_text(std::string_view key) {
  if (key.empty() || key.size() > MAX_KEY_BYTES) return false;
  for (unsigned char c : key) {
    if (c < 0x21 || c > 0x7E) return false;
  }
  return true;
}

Value configure_result(std::string message) {
  Value value = Value::object();
  value["message"] = std::move(message);
  return value;
}

std::string key_url(std::uint64_t id) { return account_url("/keys/" + std::to_string(id)); }

// A key the service issued: its id and text, from the answer's "data".
struct NewKey {
  std::uint64_t id;
  std::string key;
};

Result<NewKey> read_new_key(const Json& answer) {
  if (!answer.is_object()) return fail(UNEXPECTED_DATA_MESSAGE);
  auto data = answer.find("data");
  if (data == answer.end() || !data->is_object()) return fail(UNEXPECTED_DATA_MESSAGE);
  auto key = data->find("key");
  auto id = data->find("id");
  if (key == data->end() || !key->is_string() || !is_key_text(key->get_ref<const std::string&>())) {
    return fail(UNEXPECTED_DATA_MESSAGE);
  }
  if (id == data->end()) return fail(UNEXPECTED_DATA_MESSAGE);
  auto number = json_u64(*id);
  if (!number) return fail(UNEXPECTED_DATA_MESSAGE);
  return NewKey{*number, key->get<std::string>()};
}

Result<Value> account_mode(ToolConfiguration& configuration, platform::CredentialStore& store,
                           const ConfigureRequest& request) {
  auto display = app_display_name(request.id);
  if (!display) return fail(UNSUPPORTED_APP_MESSAGE);

  // WorkBuddy needs a model; the other tools keep what the writer does without one.
  std::optional<std::string> model;
  if (request.id.tool() == catalog::Tool::WorkBuddy) {
    std::string_view trimmed = request.model ? trim_unicode_white_space(*request.model) : std::string_view();
    model = std::string(trimmed.empty() ? ACCOUNT_WORKBUDDY_MODEL : trimmed);
  }

  auto conflict = RZ_TRY(configuration.conflict(request.id, model));
  if (!request.confirmed && conflict) return fail(*conflict);

  const std::string token = RZ_TRY(load_session_token(store));
  const User user = RZ_TRY(fetch_user(store, token));
  const std::string entry_name = issued_entry_name(user.id, *display);
  const ServiceClient client = RZ_TRY(service_client(true));

  auto recorded = parse_issued(RZ_TRY(read_credential(store, entry_name)));
  if (recorded) {
    auto current = RZ_TRY(configuration.reusable_key(request.id, STANDARD_SITE, recorded->fingerprint));
    if (current) {
      auto check = client.request("GET", key_url(recorded->id));
      set_bearer(check, token);
      auto status = send_direct(check);
      if (!status) return fail(CONNECT_FAILED_MESSAGE);
      if (*status >= 200 && *status <= 299) {
        RZ_CHECK(configuration.apply(request.id, STANDARD_SITE, *current, model, request.confirmed, std::nullopt));
        return configure_result(saved_message(request.id));
      }
      if (*status != 404) return fail(KEY_STATE_UNKNOWN_MESSAGE);
    }
  }

  const std::string device = RZ_TRY(device_id(store));
  auto issue = client.request("POST", account_url("/keys"));
  Json body = Json::object();
  body["name"] = issued_key_name(device, *display);
  set_json_body(issue, body);
  set_bearer(issue, token);
  auto answer = RZ_TRY(send_account_request(store, std::move(issue), token));
  const NewKey issued = RZ_TRY(read_new_key(answer));
  const std::string fingerprint = sha256_hex(issued.key);

  auto applied = configuration.apply(request.id, STANDARD_SITE, issued.key, model, request.confirmed, std::nullopt);
  if (applied) {
    if (!store_issued(open_credential(store, entry_name), Issued{issued.id, fingerprint})) {
      return configure_result(NOT_RECORDED_MESSAGE);
    }
    return configure_result(saved_message(request.id));
  }

  // The new key is of no use: take it back.
  auto revoke = client.request("DELETE", key_url(issued.id));
  set_bearer(revoke, token);
  auto status = send_direct(revoke);
  if (status && *status >= 200 && *status <= 299) return fail(applied.error());
  return fail(applied.error() + REVOKE_BY_HAND_PREFIX + std::to_string(issued.id) + REVOKE_BY_HAND_SUFFIX);
}

}  // namespace

Result<std::optional<std::string>> AppConfiguration::conflict(const catalog::AppId& id,
                                                              const std::optional<std::string>& model) {
  auto status = RZ_TRY(config::config_status(app_, id, model));
  return status.conflict;
}

Status AppConfiguration::apply(const catalog::AppId& id, std::optional<catalog::Site> site, std::string_view key,
                               const std::optional<std::string>& model, bool confirmed,
                               const std::optional<std::string>& base_url) {
  return config::apply_configuration(app_, id, site, key, model, confirmed, base_url);
}

Result<std::optional<std::string>> AppConfiguration::reusable_key(const catalog::AppId& id, catalog::Site site,
                                                                  std::string_view fingerprint) {
  return config::reusable_key(app_, id, site, fingerprint);
}

std::optional<std::string_view> app_display_name(const catalog::AppId& id) {
  if (!id.tool()) return std::nullopt;
  return id.builtin()->display_name;
}

std::string saved_message(const catalog::AppId& id) {
  // Claude Code reads its settings when it starts.
  return id.tool() == catalog::Tool::Claude ? SAVED_REOPEN_MESSAGE : SAVED_MESSAGE;
}

std::string issued_key_name(std::string_view device_id, std::string_view display_name) {
  return "Razozuz Desktop \u00B7 " + std::string(os_short_name()) + " " + std::string(device_id) + " \u00B7 " +
         std::string(display_name);
}

Result<Value> configure(ToolConfiguration& configuration, platform::CredentialStore& store,
                        const ConfigureRequest& request) {
  if (request.key) {
    if (!is_key_text(*request.key)) return fail(FILL_IN_WHOLE_KEY_MESSAGE);
    RZ_CHECK(configuration.apply(request.id, request.site, *request.key, request.model, request.confirmed,
                                 request.base_url));
    return configure_result(saved_message(request.id));
  }
  if (request.site != STANDARD_SITE || request.base_url) return fail(KEY_NEEDED_MESSAGE);
  return account_mode(configuration, store, request);
}

}  // namespace rz::account
