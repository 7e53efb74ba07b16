// The account's credential-store entries and the user record.
#include "account/credentials.h"

#include <gtest/gtest.h>

#include "account/client.h"
#include "account/configure.h"
#include "account/messages.h"
#include "platform/system_info.h"
#include "support/fakes.h"

namespace rz::account {
namespace {

const std::string FINGERPRINT(64, 'a');

TEST(IssuedRecord, ReadsTheLenientFormsAndWritesTheCompactOne) {
  struct Case {
    std::optional<std::string> text;
    std::optional<Issued> record;
  };
  const std::vector<Case> cases = {
      {R"({"id":7,"fingerprint":"ab"})", Issued{7, "ab"}},
      {" \n{\"fingerprint\":\"ab\",\"id\":7}\t", Issued{7, "ab"}},
      {R"({"id":7,"fingerprint":"ab","extra":[1],"extra":2})", Issued{7, "ab"}},
      {R"([18446744073709551615,"ab"])", Issued{18446744073709551615u, "ab"}},
      {std::nullopt, std::nullopt},
      {"", std::nullopt},
      {"not json", std::nullopt},
      {R"({"id":-1,"fingerprint":"ab"})", std::nullopt},
      {R"({"id":7.5,"fingerprint":"ab"})", std::nullopt},
      {R"({"id":"7","fingerprint":"ab"})", std::nullopt},
      {R"({"id":18446744073709551616,"fingerprint":"ab"})", std::nullopt},
      {R"({"id":7})", std::nullopt},
      {R"({"id":7,"fingerprint":1})", std::nullopt},
      {R"({"id":7,"id":8,"fingerprint":"ab"})", std::nullopt},
      {R"({"id":7,"fingerprint":"ab"} x)", std::nullopt},
      {R"([7])", std::nullopt},
      {R"(["ab",7])", std::nullopt},
      {R"([7,"ab",1])", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_issued(c.text), c.record) << c.text.value_or("(none)");
  EXPECT_EQ(issued_text(Issued{42, FINGERPRINT}), R"({"id":42,"fingerprint":")" + FINGERPRINT + R"("})");
  EXPECT_EQ(issued_entry_name(42, "Claude Code"), "issued-42-Claude Code");
}

TEST(IssuedRecord, StoreFailuresGiveTheStoreMessage) {
  test::MemoryCredentialStore store;
  ASSERT_TRUE(store_issued(open_credential(store, "issued-1-Codex"), Issued{3, "f"}));
  EXPECT_EQ(store.entries.at("issued-1-Codex"), R"({"id":3,"fingerprint":"f"})");
  store.fail_with = "locked";
  auto stored = store_issued(open_credential(store, "issued-1-Codex"), Issued{4, "g"});
  ASSERT_FALSE(stored);
  EXPECT_EQ(stored.error(), CREDENTIAL_STORE_MESSAGE);
  Result<CredentialEntry> refused = fail("not opened");
  EXPECT_EQ(store_issued(refused, Issued{4, "g"}).error(), "not opened");
}

TEST(DeviceId, IsMadeOnceAndThenReusedAsStored) {
  test::MemoryCredentialStore store;
  auto first = device_id(store);
  ASSERT_TRUE(first);
  ASSERT_EQ(first->size(), 8u);
  EXPECT_EQ(first->find_first_not_of("0123456789abcdef"), std::string::npos) << *first;
  EXPECT_EQ(store.entries.at("device-id"), *first);
  EXPECT_EQ(device_id(store), *first);

  store.entries["device-id"] = "Not Hex!";
  EXPECT_EQ(device_id(store), "Not Hex!");

  store.fail_with = "no store";
  EXPECT_EQ(device_id(store).error(), CREDENTIAL_STORE_MESSAGE);
}

TEST(SessionEntry, MissingIsNotAFailureButAnUnusableStoreIs) {
  test::MemoryCredentialStore store;
  EXPECT_TRUE(clear_session_token(store));
  EXPECT_EQ(load_session_token(store).error(), SESSION_EXPIRED_MESSAGE);
  store.entries["account"] = "tok";
  EXPECT_EQ(load_session_token(store), "tok");
  EXPECT_TRUE(clear_session_token(store));
  EXPECT_FALSE(store.entries.contains("account"));

  // Bytes that are not text are as unusable as a locked store.
  store.entries["account"] = "\xFF\xFE";
  EXPECT_EQ(read_credential(store, "account").error(), CREDENTIAL_STORE_MESSAGE);

  store.fail_with = "locked";
  EXPECT_EQ(read_credential(store, "account").error(), CREDENTIAL_STORE_MESSAGE);
  EXPECT_EQ(clear_session_token(store).error(), CREDENTIAL_STORE_MESSAGE);
  EXPECT_EQ(open_credential(store, "account")->write("t").error(), CREDENTIAL_STORE_MESSAGE);
}

TEST(SessionToken, OnlyPrintableAsciiWithoutSpaceGoesIntoAHeader) {
  EXPECT_TRUE(is_sendable_token("abc.DEF-123_~!"));
  for (const char* token : {"", "a b", "a\r\nX-Injected: 1", "a\tb", "t\xC3\xA9", "a\x7F"}) {
    EXPECT_FALSE(is_sendable_token(token)) << token;
  }
}

TEST(AccountUser, ReadsTheIdAndTheFirstUsableName) {
  struct Case {
    std::string answer;
    std::optional<User> user;
  };
  const std::vector<Case> cases = {
      {R"({"user":{"id":7,"nickname":"   ","name":" 小明 "}})", User{7, " 小明 "}},
      {R"({"user":{"id":7,"nickname":"阿明","name":"小明"}})", User{7, "阿明"}},
      {R"({"user":{"id":7,"nickname":"\u3000","name":1}})", User{7, "Razozuz 用户"}},
      {R"({"id":7})", User{7, "Razozuz 用户"}},
      {R"({"id":7,"user":null})", std::nullopt},
      {R"({"token":"t","id":0,"name":"n"})", User{0, "n"}},
      {R"({"user":{"id":-1}})", std::nullopt},
      {R"({"user":{"id":7.5}})", std::nullopt},
      {R"({"user":{"id":"7"}})", std::nullopt},
      {R"([7])", std::nullopt},
      {R"("7")", std::nullopt},
  };
  for (const auto& c : cases) {
    auto user = parse_user(Json::parse(c.answer));
    if (c.user) {
      ASSERT_TRUE(user) << c.answer;
      EXPECT_EQ(*user, *c.user) << c.answer;
    } else {
      ASSERT_FALSE(user) << c.answer;
      EXPECT_EQ(user.error(), UNEXPECTED_DATA_MESSAGE);
    }
  }
  EXPECT_EQ(user_json(User{7, "小明"}).dump(), R"({"id":7,"name":"小明"})");
}

TEST(ConfigureTexts, DisplayNamesMessagesAndTheIssuedKeyName) {
  using catalog::AppId;
  EXPECT_EQ(app_display_name(AppId("claude")), "Claude Code");
  EXPECT_EQ(app_display_name(AppId("codex")), "Codex");
  EXPECT_EQ(app_display_name(AppId("codex-app")), "Codex");
  EXPECT_EQ(app_display_name(AppId("workbuddy")), "WorkBuddy");
  EXPECT_FALSE(app_display_name(AppId("Claude")));
  EXPECT_FALSE(app_display_name(AppId("node")));
  EXPECT_EQ(saved_message(AppId("claude")), "配置已保存，重新打开应用即可生效。");
  EXPECT_EQ(saved_message(AppId("codex")), "配置已保存。");
  // The system's short name: "linux" here, "windows" in the Windows build.
  EXPECT_EQ(issued_key_name("0a1b2c3d", "Codex"),
            "Razozuz Desktop \xC2\xB7 " + std::string(platform::os_name()) + " 0a1b2c3d \xC2\xB7 Codex");
  EXPECT_TRUE(platform::os_name() == "linux" || platform::os_name() == "windows");
}

}  // namespace
}  // namespace rz::account
