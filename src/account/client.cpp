#include "account/client.h"

#include "account/credentials.h"
#include "account/json_read.h"
#include "account/messages.h"
#include "app/endpoints.h"
#include "core/text.h"

namespace rz::account {
namespace {

std::string request_failed_message(long status) {
  return REQUEST_FAILED_PREFIX + std::to_string(status) + REQUEST_FAILED_SUFFIX;
}

// A 401 for `token`: the stored session goes when it is still that token.
Status forget_expired_session(platform::CredentialStore& store, const std::string& token) {
  auto stored = RZ_TRY(read_credential(store, SESSION_ENTRY));
  if (stored && *stored == token) RZ_CHECK(clear_session_token(store));
  return fail(SESSION_EXPIRED_MESSAGE);
}

}  // namespace

http::Request ServiceClient::request(std::string method, std::string url) const {
  http::Request request;
  request.method = std::move(method);
  request.url = std::move(url);
  request.connect_timeout = std::chrono::milliseconds(0);
  request.total_timeout = SERVICE_TIME_LIMIT;
  request.stall_timeout = std::chrono::milliseconds(0);
  request.https_only = https_only_;
  request.max_redirects = 0;
  request.max_body = SERVICE_BODY_LIMIT;
  return request;
}

Result<ServiceClient> service_client(bool https_only) { return ServiceClient(https_only); }

std::string account_url(std::string_view path) { return std::string(app::ACCOUNT_API_BASE) + std::string(path); }

void set_bearer(http::Request& request, std::string_view token) {
  request.headers.push_back({"Authorization", "Bearer " + std::string(token)});
}

void set_json_body(http::Request& request, const Json& body) {
  request.headers.push_back({"Content-Type", "application/json"});
  request.body = body.dump();
}

Result<Json> send_account_request(platform::CredentialStore& store, http::Request request,
                                  const std::optional<std::string>& token) {
  request.headers.push_back({"Accept", "application/json"});
  auto response = http::fetch(request);
  // A failure after the head has arrived still has a status; the body could not be read.
  long status = 0;
  if (response) {
    status = response->status;
  } else if (response.error().status) {
    status = *response.error().status;
  } else {
    return fail(CONNECT_FAILED_MESSAGE);
  }
  if (status == 401) {
    if (!token) return fail(WRONG_CREDENTIALS_MESSAGE);
    return fail(forget_expired_session(store, *token).error());
  }
  if (status == 403) return fail(FORBIDDEN_MESSAGE);
  if (status == 422 && !token) return fail(WRONG_CREDENTIALS_MESSAGE);
  if (status == 429) return fail(TOO_MANY_MESSAGE);
  if (status < 200 || status > 299) return fail(request_failed_message(status));
  if (!response) return fail(UNEXPECTED_DATA_MESSAGE);
  auto value = parse_json(response->body, Duplicates::Allow);
  if (!value) return fail(UNEXPECTED_DATA_MESSAGE);
  return std::move(*value);
}

std::expected<long, http::Error> send_direct(const http::Request& request) {
  std::optional<long> status;
  auto head = http::stream(
      request,
      [&](const http::Head& h) {
        status = h.status;
        return false;  // the body is not wanted
      },
      [](std::string_view) { return false; });
  if (status) return *status;
  if (head) return head->status;
  // The head arrived but the exchange ended before it was handed over (a body announced
  // beyond the cap, say): the status is what was asked for, and the body is not wanted.
  if (head.error().status) return *head.error().status;
  return std::unexpected(head.error());
}

Result<User> parse_user(const Json& answer) {
  const Json* user = &answer;
  if (answer.is_object()) {
    if (auto it = answer.find("user"); it != answer.end()) user = &*it;
  }
  User result;
  result.name = UNNAMED_USER;
  if (user->is_object()) {
    for (const char* member : {"nickname", "name"}) {
      auto it = user->find(member);
      if (it != user->end() && it->is_string() &&
          !trim_unicode_white_space(it->get_ref<const std::string&>()).empty()) {
        result.name = it->get<std::string>();
        break;
      }
    }
    if (auto it = user->find("id"); it != user->end()) {
      if (auto id = json_u64(*it)) {
        result.id = *id;
        return result;
      }
    }
  }
  return fail(UNEXPECTED_DATA_MESSAGE);
}

Result<User> fetch_user(platform::CredentialStore& store, const std::string& token) {
  // A token that cannot go into a header is never sent; the session counts as ended.
  if (!is_sendable_token(token)) return fail(SESSION_EXPIRED_MESSAGE);
  auto client = RZ_TRY(service_client(true));
  auto request = client.request("GET", account_url("/user"));
  set_bearer(request, token);
  auto answer = RZ_TRY(send_account_request(store, std::move(request), token));
  return parse_user(answer);
}

Value user_json(const User& user) {
  Value value = Value::object();
  value["id"] = user.id;
  value["name"] = user.name;
  return value;
}

}  // namespace rz::account
