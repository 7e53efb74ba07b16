// Signing in, the session and signing out against the scripted service.
#include "account/session.h"

#include "account/client.h"
#include "account/messages.h"
#include "service_fixture.h"

namespace rz::account {
namespace {

using test::HttpRequest;
using test::json_reply;
using test::Reply;

class AccountSession : public test::ServiceTest {};

// The user has a "nickname" and no "name", so a login with this answer also shows that the
// nickname is returned as the name.
const char* LOGIN_ANSWER = R"({"token":"tok-1","user":{"id":7,"nickname":"阿明"}})";

TEST_F(AccountSession, LoginSendsTheSortedBodyAndKeepsTheToken) {
  on("POST /api/auth/login", json_reply(200, LOGIN_ANSWER));
  // A password of one space is valid and is sent untouched; only an empty one is refused.
  auto user = login(store_, "13800000000", " ");
  ASSERT_TRUE(user) << user.error();
  EXPECT_EQ(user->dump(), R"({"id":7,"name":"阿明"})");
  EXPECT_EQ(store_.entries.at("account"), "tok-1");

  auto log = requests();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].header("host"), "www.razozuz.com");
  EXPECT_EQ(log[0].body, R"({"password":" ","phone":"13800000000"})");
  EXPECT_EQ(log[0].header("accept"), "application/json");
  EXPECT_EQ(log[0].header("content-type"), "application/json");
  EXPECT_FALSE(log[0].header("authorization"));
  // An Expect header would make the client wait for an interim answer before it sends the body.
  EXPECT_FALSE(log[0].header("expect"));
}

TEST_F(AccountSession, LoginRefusesMalformedInputWithoutSending) {
  // A number must be 11 digits starting with 1. The cases break this with a country prefix,
  // spaces, 10 digits, 12 digits, a leading 2 and a letter; the last one has a good number but no
  // password.
  for (auto [phone, password] : std::vector<std::pair<std::string, std::string>>{{"+8613800000000", "pw"},
                                                                                 {"138 0000 000", "pw"},
                                                                                 {"1380000000", "pw"},
                                                                                 {"138000000000", "pw"},
                                                                                 {"23800000000", "pw"},
                                                                                 {"1380000000a", "pw"},
                                                                                 {"13800000000", ""}}) {
    auto user = login(store_, phone, password);
    ASSERT_FALSE(user) << phone;
    EXPECT_EQ(user.error(), "请输入正确的手机号和密码。");
  }
  EXPECT_TRUE(requests().empty());
}

TEST_F(AccountSession, LoginMapsEachRefusalAndStoresNothing) {
  struct Case {
    Reply reply;
    std::string message;
  };
  // The status is judged before the body, so a cut-off 429 still gives the rate message while a
  // cut-off 200 is unexpected data. A token must be a non-empty string at the top level that can
  // go into a header: in the raw literal, \r\n is a JSON escape that decodes to a real line break.
  // The last body is over 4 MiB because of its padding.
  const std::vector<Case> cases = {
      {json_reply(401, "{}"), "手机号或密码不正确。"},
      {json_reply(422, "{}"), "手机号或密码不正确。"},
      {json_reply(403, "{}"), "当前账号没有操作权限，请在控制台检查账号状态。"},
      {json_reply(429, "{}"), "操作太频繁，请稍后重试。"},
      {json_reply(500, "{}"), "Razozuz 请求失败（500），请稍后重试。"},
      {Reply::redirect(302, "https://www.razozuz.com/api/auth/login2"), "Razozuz 请求失败（302），请稍后重试。"},
      {Reply::text(204, ""), UNEXPECTED_DATA_MESSAGE},
      {test::cut_body(200), UNEXPECTED_DATA_MESSAGE},
      {test::cut_body(429), "操作太频繁，请稍后重试。"},
      {test::no_answer(), CONNECT_FAILED_MESSAGE},
      {Reply::text(200, "not json"), UNEXPECTED_DATA_MESSAGE},
      {json_reply(200, R"({"token":"t","user":{"id":-1}})"), UNEXPECTED_DATA_MESSAGE},
      {json_reply(200, R"({"user":{"id":7}})"), UNEXPECTED_DATA_MESSAGE},
      {json_reply(200, R"({"token":"","user":{"id":7}})"), UNEXPECTED_DATA_MESSAGE},
      {json_reply(200, R"({"token":7,"user":{"id":7}})"), UNEXPECTED_DATA_MESSAGE},
      {json_reply(200, R"({"token":"a b","user":{"id":7}})"), UNEXPECTED_DATA_MESSAGE},
      {json_reply(200, R"({"token":"a\r\nX-Evil: 1","user":{"id":7}})"), UNEXPECTED_DATA_MESSAGE},
      {json_reply(200, R"({"user":{"id":7,"token":"nested"}})"), UNEXPECTED_DATA_MESSAGE},
      {json_reply(200, "{\"token\":\"t\",\"user\":{\"id\":7},\"pad\":\"" + std::string(4 * 1024 * 1024, 'x') + "\"}"),
       UNEXPECTED_DATA_MESSAGE},
  };
  for (const auto& c : cases) {
    // Reset for each case, so the check below shows that a failed login leaves an earlier session
    // in place.
    store_.entries = {{"account", "earlier"}};
    on("POST /api/auth/login", c.reply);
    auto user = login(store_, "13800000000", "pw");
    ASSERT_FALSE(user) << c.message;
    EXPECT_EQ(user.error(), c.message) << c.reply.status;
    EXPECT_EQ(store_.entries.at("account"), "earlier") << c.reply.status;
  }
  EXPECT_EQ(calls().size(), cases.size());  // the redirect was not followed
}

TEST_F(AccountSession, LoginFailsWhenTheStoreIsUnusableOnlyAfterTheServiceAccepted) {
  store_.fail_with = "locked";
  on("POST /api/auth/login", json_reply(401, "{}"));
  // The store is already failing, yet the service's refusal is what gets reported. The store's
  // error appears only when there is a token to save.
  EXPECT_EQ(login(store_, "13800000000", "pw").error(), "手机号或密码不正确。");
  on("POST /api/auth/login", json_reply(200, LOGIN_ANSWER));
  EXPECT_EQ(login(store_, "13800000000", "pw").error(), CREDENTIAL_STORE_MESSAGE);
}

TEST_F(AccountSession, SessionAsksTheServiceWithTheStoredToken) {
  // No stored token means signed out: a success holding null, with no request sent.
  EXPECT_EQ(session(store_), Value(nullptr));
  EXPECT_TRUE(requests().empty());

  store_.entries["account"] = "tok-1";
  on("GET /api/user", json_reply(200, R"({"id":9,"name":"n"})"));
  auto user = session(store_);
  ASSERT_TRUE(user) << user.error();
  EXPECT_EQ(user->dump(), R"({"id":9,"name":"n"})");
  auto log = requests();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].header("authorization"), "Bearer tok-1");
  EXPECT_EQ(log[0].header("accept"), "application/json");
  // The request has no body, so it declares no content type.
  EXPECT_FALSE(log[0].header("content-type"));
  EXPECT_EQ(log[0].body, "");
}

TEST_F(AccountSession, ExpiryDeletesTheEntryOnlyWhileItHoldsTheRefusedToken) {
  store_.entries["account"] = "tok-1";
  on("GET /api/user", json_reply(401, "{}"));
  EXPECT_EQ(session(store_).error(), SESSION_EXPIRED_MESSAGE);
  EXPECT_FALSE(store_.entries.contains("account"));
  // The entry is gone, so this call is answered locally and the request count stays at 1.
  EXPECT_EQ(session(store_), Value(nullptr));
  EXPECT_EQ(calls().size(), 1u);

  // A newer sign-in while the request was out survives.
  store_.entries["account"] = "tok-1";
  on("GET /api/user", [this](const HttpRequest&) {
    // Runs while session() is waiting for its answer. The 401 is about "tok-1", so the deletion
    // has to compare the stored token first, or it would sign out the newer session.
    store_.entries["account"] = "tok-2";
    return json_reply(401, "{}");
  });
  EXPECT_EQ(session(store_).error(), SESSION_EXPIRED_MESSAGE);
  EXPECT_EQ(store_.entries.at("account"), "tok-2");

  // 422 with a token is no sign-in failure.
  on("GET /api/user", json_reply(422, "{}"));
  EXPECT_EQ(session(store_).error(), "Razozuz 请求失败（422），请稍后重试。");
}

TEST_F(AccountSession, AStoredTokenThatCannotGoIntoAHeaderIsNeverSent) {
  // A space, a line break and a non-ASCII letter. A line break in the value would start a new
  // header line.
  for (const char* token : {"tok 1", "tok\r\nX-Evil: 1", "t\xC3\xA9"}) {
    store_.entries = {{"account", token}};
    EXPECT_EQ(session(store_).error(), SESSION_EXPIRED_MESSAGE) << token;
    // Signing out succeeds without contacting the service, since such a token can't be sent. The
    // entry is checked after both calls, so the test doesn't say which of them removed it.
    EXPECT_EQ(logout(store_), true) << token;
    EXPECT_FALSE(store_.entries.contains("account"));
  }
  EXPECT_TRUE(requests().empty());
}

TEST_F(AccountSession, LogoutDeletesFirstThenTellsTheService) {
  // Signing out with no session counts as done, and there is nothing to tell the service.
  EXPECT_EQ(logout(store_), true);
  EXPECT_TRUE(requests().empty());

  store_.entries["account"] = "tok-1";
  // Starts as true so that the check below fails if the handler is never called.
  bool stored_while_asked = true;
  on("POST /api/logout", [&](const HttpRequest&) {
    stored_while_asked = store_.entries.contains("account");
    return Reply::text(204, "");
  });
  EXPECT_EQ(logout(store_), true);
  EXPECT_FALSE(stored_while_asked);
  EXPECT_FALSE(store_.entries.contains("account"));
  auto log = requests();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].header("authorization"), "Bearer tok-1");
  EXPECT_EQ(log[0].body, "");
  for (const char* absent : {"accept", "content-type", "expect"}) EXPECT_FALSE(log[0].header(absent)) << absent;

  store_.entries["account"] = "tok-1";
  on("POST /api/logout", json_reply(500, "{}"));
  // False means the service did not confirm the sign-out. The local entry is gone all the same, so
  // the user is signed out on this device.
  EXPECT_EQ(logout(store_), false);
  EXPECT_FALSE(store_.entries.contains("account"));

  // The body is never read, so one announced beyond the cap changes nothing.
  store_.entries["account"] = "tok-1";
  on("POST /api/logout", Reply::stall_after_head(200, 5 * 1024 * 1024));
  EXPECT_EQ(logout(store_), true);

  // Unreachable: the connection is closed before any answer.
  store_.entries["account"] = "tok-1";
  on("POST /api/logout", test::no_answer());
  // A lost connection gives false rather than an error, just like the 500 above.
  EXPECT_EQ(logout(store_), false);
  EXPECT_FALSE(store_.entries.contains("account"));

  store_.entries["account"] = "tok-1";
  store_.fail_with = "locked";
  // A store that can't be used is an error, not false, because the local sign-out itself did not
  // happen.
  EXPECT_EQ(logout(store_).error(), CREDENTIAL_STORE_MESSAGE);
  EXPECT_EQ(session(store_).error(), CREDENTIAL_STORE_MESSAGE);
}

TEST_F(AccountSession, ExpiryNeedsAUsableStore) {
  store_.entries["account"] = "tok-1";
  on("GET /api/user", [this](const HttpRequest&) {
    // The store fails only once the request is out, so reading the token worked and deleting it
    // does not. The store's error is then returned in place of the expiry message, since the
    // refused token could not be removed.
    store_.fail_with = "locked";
    return json_reply(401, "{}");
  });
  EXPECT_EQ(session(store_).error(), CREDENTIAL_STORE_MESSAGE);
}

}  // namespace
}  // namespace rz::account
