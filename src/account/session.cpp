#include "account/session.h"

#include "account/client.h"
#include "account/credentials.h"
#include "account/messages.h"

namespace rz::account {
namespace {

bool is_phone_number(const std::string& phone) {
  if (phone.size() != 11 || phone[0] != '1') return false;
  for (char c : phone) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

Result<Value> login(platform::CredentialStore& store, const std::string& phone, const std::string& password) {
  if (!is_phone_number(phone) || password.empty()) return fail(BAD_SIGN_IN_INPUT_MESSAGE);
  auto client = RZ_TRY(service_client(true));
  auto request = client.request("POST", account_url("/auth/login"));
  Json body = Json::object();
  body["password"] = password;
  body["phone"] = phone;
  set_json_body(request, body);
  auto answer = RZ_TRY(send_account_request(store, std::move(request), std::nullopt));
  auto user = RZ_TRY(parse_user(answer));
  auto entry = RZ_TRY(open_credential(store, SESSION_ENTRY));
  // The token goes into headers later, so only a printable one is kept.
  const Json* token = nullptr;
  if (answer.is_object()) {
    if (auto it = answer.find("token"); it != answer.end()) token = &*it;
  }
  if (!token || !token->is_string() || !is_sendable_token(token->get_ref<const std::string&>())) {
    return fail(UNEXPECTED_DATA_MESSAGE);
  }
  RZ_CHECK(entry.write(token->get_ref<const std::string&>()));
  return user_json(user);
}

Result<Value> session(platform::CredentialStore& store) {
  auto token = RZ_TRY(read_credential(store, SESSION_ENTRY));
  if (!token) return Value(nullptr);
  auto user = RZ_TRY(fetch_user(store, *token));
  return user_json(user);
}

Result<bool> logout(platform::CredentialStore& store) {
  auto token = RZ_TRY(read_credential(store, SESSION_ENTRY));
  RZ_CHECK(clear_session_token(store));
  // A token that cannot go into a header is not sent: signed out here is all there is to do.
  if (!token || !is_sendable_token(*token)) return true;
  auto client = RZ_TRY(service_client(true));
  auto request = client.request("POST", account_url("/logout"));
  set_bearer(request, *token);
  auto status = send_direct(request);
  return status && *status >= 200 && *status <= 299;
}

}  // namespace rz::account
