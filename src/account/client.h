// The HTTP side of the account service and the model lists: one client setting for every
// request, the account exchange with its status mapping and session expiry, and the user.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "core/http.h"
#include "core/json.h"
#include "core/result.h"
#include "platform/credential_store.h"

namespace rz::account {

// The whole exchange, from connecting until the body has been read.
inline constexpr std::chrono::seconds SERVICE_TIME_LIMIT{14};
// No answer of the service is held beyond this.
inline constexpr std::uint64_t SERVICE_BODY_LIMIT = 4 * 1024 * 1024;

// The client of every account and model-list request: no redirects followed, 14 seconds for
// the whole exchange, bodies capped, and with `https_only` nothing sent to a plain http URL.
class ServiceClient {
 public:
  explicit ServiceClient(bool https_only) : https_only_(https_only) {}
  http::Request request(std::string method, std::string url) const;

 private:
  bool https_only_;
};

// A fresh client per command call; the message is CONNECT_FAILED_MESSAGE.
Result<ServiceClient> service_client(bool https_only);

// ACCOUNT_API_BASE followed by `path`.
std::string account_url(std::string_view path);

// Adds "Authorization: Bearer {token}". The caller has checked `is_sendable_token`.
void set_bearer(http::Request& request, std::string_view token);

// Adds a JSON body with its content type.
void set_json_body(http::Request& request, const Json& body);

// Sends with "Accept: application/json" and turns the answer into the 2xx body as JSON, or
// the user's message. A 401 to a request carrying `token` deletes the stored session when it
// still is that token.
Result<Json> send_account_request(platform::CredentialStore& store, http::Request request,
                                  const std::optional<std::string>& token);

// Sends a request whose answer body is not read: the status, or the failure when no answer
// came.
std::expected<long, http::Error> send_direct(const http::Request& request);

struct User {
  std::uint64_t id = 0;
  std::string name;
  bool operator==(const User&) const = default;
};

// The user of a sign-in or user answer; UNEXPECTED_DATA_MESSAGE when its id is unusable.
Result<User> parse_user(const Json& answer);

// GET /user with the session token.
Result<User> fetch_user(platform::CredentialStore& store, const std::string& token);

// {"id": N, "name": "..."}.
Value user_json(const User& user);

}  // namespace rz::account
