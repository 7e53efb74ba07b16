// Signing in with a phone number and password, asking who is signed in, and signing out. The
// session token is kept in the credential store's "account" entry.
#pragma once

#include <string>

#include "core/json.h"
#include "core/result.h"
#include "platform/credential_store.h"

namespace rz::account {

// The signed-in user as {"id", "name"}.
Result<Value> login(platform::CredentialStore& store, const std::string& phone, const std::string& password);

// The signed-in user, or null when nobody is signed in.
Result<Value> session(platform::CredentialStore& store);

// Ends the session locally, then at the service: true when the service confirmed or nobody
// was signed in, false when it could not be told.
Result<bool> logout(platform::CredentialStore& store);

}  // namespace rz::account
