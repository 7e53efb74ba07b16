// Signing in and out with the session kept in a real Secret Service. Runs only inside
// scripts/with-keyring, which gives a private D-Bus session with a throwaway unlocked keyring.
#include <cstdlib>

#include "../service_fixture.h"
#include "account/messages.h"
#include "account/session.h"
#include "core/crypto.h"
#include "platform/linux/secret_service.h"
#include "support/keyring.h"

namespace rz::account {
namespace {

using test::json_reply;
using test::Reply;

class AccountKeyring : public test::ServiceTest {};

TEST_F(AccountKeyring, TheSessionLivesInTheStoreFromLoginToLogout) {
  if (!test::flag_set("RAZOZUZ_TEST_KEYRING")) GTEST_SKIP() << "needs scripts/with-keyring (RAZOZUZ_TEST_KEYRING=1)";
  platform::SecretServiceStore store("cc.razozuz.desktop.test-" + to_hex(random_bytes(6)));
  on("POST /api/auth/login", json_reply(200, R"({"token":"tok-1","user":{"id":7,"name":"n"}})"));
  on("GET /api/user", json_reply(200, R"({"id":7,"name":"n"})"));
  on("POST /api/logout", Reply::text(200, ""));

  EXPECT_EQ(session(store), Value(nullptr));
  ASSERT_TRUE(login(store, "13800000000", "pw"));
  EXPECT_EQ(store.read("account").value(), std::optional<std::string>("tok-1"));
  EXPECT_EQ(session(store)->dump(), R"({"id":7,"name":"n"})");
  EXPECT_EQ(logout(store), true);
  EXPECT_EQ(store.read("account").value(), std::nullopt);

  // Expiry removes the entry from the real store too.
  ASSERT_TRUE(login(store, "13800000000", "pw"));
  on("GET /api/user", json_reply(401, "{}"));
  EXPECT_EQ(session(store).error(), SESSION_EXPIRED_MESSAGE);
  EXPECT_EQ(store.read("account").value(), std::nullopt);
  EXPECT_EQ(session(store), Value(nullptr));
}

}  // namespace
}  // namespace rz::account
