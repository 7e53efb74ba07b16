// The configure command's key mode and account mode against the scripted service, with the
// tools' configuration standing in as a recording fake.
#include "account/configure.h"

#include "account/credentials.h"
#include "account/messages.h"
#include "core/crypto.h"
#include "platform/system_info.h"
#include "service_fixture.h"

namespace rz::account {
namespace {

using test::HttpRequest;
using test::json_reply;
using test::Reply;

// The tools' files as one key per tool, with every call recorded.
class FakeConfiguration final : public ToolConfiguration {
 public:
  // Holds one apply() call in owned form: the key arrives as a string_view, so it is copied. An
  // absent site is stored as the text "(none)". The defaulted comparison lets a test compare the
  // whole list of writes at once.
  struct Applied {
    std::string id, site, key;
    std::optional<std::string> model;
    bool confirmed;
    std::optional<std::string> base_url;
    bool operator==(const Applied&) const = default;
  };

  std::optional<std::string> conflict_text;
  // Empty until a write on that site succeeds. A test can also overwrite it to imitate a key
  // changed in the tool by other means.
  std::optional<std::string> current_key;  // on the standard site
  std::optional<std::string> apply_error;
  std::optional<std::string> status_error;
  std::vector<std::string> log;
  std::vector<Applied> applied;

  Result<std::optional<std::string>> conflict(const catalog::AppId& id,
                                              const std::optional<std::string>& model) override {
    log.push_back("status " + id.text() + " " + model.value_or("-"));
    // A status error takes precedence over conflict_text, and the call is logged in either case.
    if (status_error) return fail(*status_error);
    return conflict_text;
  }
  Status apply(const catalog::AppId& id, std::optional<catalog::Site> site, std::string_view key,
               const std::optional<std::string>& model, bool confirmed,
               const std::optional<std::string>& base_url) override {
    log.push_back("apply " + id.text() + " " + std::string(key));
    // Recorded before apply_error is looked at, so a refused write still shows which key was
    // tried. The field order here, with base_url last, differs from that of Sent, where base_url
    // comes before model.
    applied.push_back({id.text(), std::string(site ? catalog::site_name(*site) : "(none)"), std::string(key), model,
                       confirmed, base_url});
    if (apply_error) return fail(*apply_error);
    // Reached only when the write succeeds, so a failed apply leaves the earlier key in place and
    // reusable_key() keeps answering for it.
    if (site == catalog::Site::Razozuz) current_key = std::string(key);
    return ok();
  }
  Result<std::optional<std::string>> reusable_key(const catalog::AppId& id, catalog::Site site,
                                                  std::string_view fingerprint) override {
    log.push_back("reuse " + id.text() + " " + std::string(catalog::site_name(site)));
    // The caller has only a fingerprint, the SHA-256 hex of the key, so the stored key is hashed
    // and compared. It is handed out only on a match: with "sk-new-1" stored, the hash of
    // "sk-new-2" gets nothing.
    if (site == catalog::Site::Razozuz && current_key && sha256_hex(*current_key) == fingerprint) return current_key;
    // Success with no value, which is different from a failure: the tool was readable but holds no
    // matching key.
    return std::optional<std::string>();
  }
};

// A request as the page sends it: the id and the site as texts.
struct Sent {
  std::string id, site;
  std::optional<std::string> key, base_url, model;
  bool confirmed = false;
};

// Starts each test signed in as user 7, with a service that issues numbered keys. Nothing is
// scripted for GET or DELETE under /api/keys, so without a route of its own a test gets the
// fixture's 404 there.
class Configure : public test::ServiceTest {
 protected:
  Configure() {
    store_.entries["account"] = "tok-1";
    on("GET /api/user", json_reply(200, R"({"user":{"id":7,"name":"n"}})"));
    on("POST /api/keys", [this](const HttpRequest&) {
      // Incremented before use, so the first answer carries id 101 with key "sk-new-1" and the
      // second id 102 with "sk-new-2". Tests can tell from the number which issue a key came from.
      ++issued_;
      return json_reply(201, R"({"data":{"id":)" + std::to_string(100 + issued_) + R"(,"key":"sk-new-)" +
                                 std::to_string(issued_) + R"("}})");
    });
  }

  Result<Value> run(const ConfigureRequest& request) { return configure(config_, store_, request); }
  Result<Value> run(const Sent& sent) { return run(parsed(sent)); }
  static ConfigureRequest parsed(const Sent& sent) {
    return ConfigureRequest{
        catalog::AppId(sent.id), catalog::parse_site(sent.site), sent.key, sent.base_url, sent.model, sent.confirmed};
  }
  // Leaving out both key and base URL on the standard site is what selects account mode.
  static ConfigureRequest account(std::string id, bool confirmed = false) {
    return parsed({std::move(id), "razozuz", std::nullopt, std::nullopt, std::nullopt, confirmed});
  }
  // Turns a failure into text, so that a comparison with an expected message prints the error
  // instead of accessing a missing value.
  static std::string message(const Result<Value>& reply) {
    return reply ? reply->at("message").get<std::string>() : "failed: " + reply.error();
  }

  FakeConfiguration config_;
  int issued_ = 0;
};

TEST_F(Configure, KeyModeChecksTheKeyThenApplies) {
  // In key mode the model " m " reaches the tool with its spaces, whereas account mode trims it.
  auto reply = run({"codex-app", "custom", "sk-own", "https://x.example/v1", " m ", true});
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ(reply->dump(), R"({"message":"配置已保存。"})");
  EXPECT_EQ(config_.applied, (std::vector<FakeConfiguration::Applied>{
                                 {"codex-app", "custom", "sk-own", " m ", true, "https://x.example/v1"}}));
  EXPECT_EQ(message(run({"claude", "ent", "sk-own", std::nullopt, std::nullopt, false})),
            "配置已保存，重新打开应用即可生效。");

  config_.apply_error = "请检查 API Key 和模型名称。";
  EXPECT_EQ(run({"claude", "ent", "sk-own", std::nullopt, std::nullopt, false}).error(), "请检查 API Key 和模型名称。");

  // Emptied so that the check after the loop proves the bad keys were refused before any write.
  // apply_error is still set, but its text differs from the one expected in the loop, so the two
  // refusals can't be confused.
  config_.applied.clear();
  // Empty, an inner space, a tab, 4097 characters and a non-ASCII letter are each refused. No case
  // here shows the longest length that is accepted.
  for (const std::string& key : {std::string(""), std::string("sk own"), std::string("sk\town"), std::string(4097, 'k'),
                                 std::string("sk-\xC3\xA9")}) {
    EXPECT_EQ(run({"claude", "ent", key, std::nullopt, std::nullopt, true}).error(), "请填写完整的 API Key。");
  }
  EXPECT_TRUE(config_.applied.empty());
  // Covers the whole test: key mode sends nothing to the account service, even though a session is
  // stored.
  EXPECT_TRUE(requests().empty());
}

TEST_F(Configure, WithoutAKeyOnlyTheStandardSiteWithoutBaseUrl) {
  // The third case has the right site but adds a base URL, and the fourth differs only in its
  // capital letter, since site names are case-sensitive. All are confirmed, so an unanswered
  // warning can't be what stops them.
  for (auto request : {Sent{"claude", "ent", std::nullopt, std::nullopt, std::nullopt, true},
                       Sent{"claude", "custom", std::nullopt, "https://x.example", std::nullopt, true},
                       Sent{"claude", "razozuz", std::nullopt, "https://x.example", std::nullopt, true},
                       Sent{"claude", "Razozuz", std::nullopt, std::nullopt, std::nullopt, true}}) {
    EXPECT_EQ(run(request).error(), "请为所选站点填写 API Key。") << request.site;
  }
  EXPECT_EQ(run(account("node")).error(), "不支持的应用");
  // An empty log means that not even the conflict check was made, so these refusals come before
  // any look at the tool's files.
  EXPECT_TRUE(config_.log.empty());
  EXPECT_TRUE(requests().empty());
}

TEST_F(Configure, AccountModeIssuesAKeyAndRecordsIt) {
  auto reply = run(account("claude"));
  EXPECT_EQ(message(reply), "配置已保存，重新打开应用即可生效。");
  EXPECT_EQ(calls(), (std::vector<std::string>{"GET /api/user", "POST /api/keys"}));

  // The store started with only "account", so the run itself created this entry. Its value then
  // has to appear in the name of the issued key.
  const std::string device = store_.entries.at("device-id");
  ASSERT_EQ(device.size(), 8u);
  auto log = requests();
  EXPECT_EQ(log[1].body, "{\"name\":\"Razozuz Desktop \xC2\xB7 " + std::string(platform::os_name()) + " " + device +
                             " \xC2\xB7 Claude Code\"}");
  EXPECT_EQ(log[1].header("authorization"), "Bearer tok-1");
  EXPECT_EQ(log[1].header("accept"), "application/json");
  EXPECT_EQ(log[1].header("content-type"), "application/json");
  EXPECT_EQ(
      config_.applied,
      (std::vector<FakeConfiguration::Applied>{{"claude", "razozuz", "sk-new-1", std::nullopt, false, std::nullopt}}));
  // The entry name joins the user id from GET /api/user with the tool's display name. The record
  // keeps the service's key id and a hash, not the key itself.
  EXPECT_EQ(store_.entries.at("issued-7-Claude Code"),
            R"({"id":101,"fingerprint":")" + sha256_hex("sk-new-1") + R"("})");
}

TEST_F(Configure, ASecondRunReusesTheRecordedKeyWhileTheServiceHasIt) {
  ASSERT_TRUE(run(account("codex")));
  on("GET /api/keys/101", Reply::text(200, "{}"));
  // "codex" and "codex-app" share the record "issued-7-Codex", so a key issued for one is reused
  // for the other.
  EXPECT_EQ(message(run(account("codex-app"))), "配置已保存。");
  // Calls add up over the whole test: the first two belong to the issuing run and the last two to
  // the reusing one, which ends without a second POST.
  EXPECT_EQ(calls(),
            (std::vector<std::string>{"GET /api/user", "POST /api/keys", "GET /api/user", "GET /api/keys/101"}));
  auto check = requests()[3];
  EXPECT_EQ(check.header("authorization"), "Bearer tok-1");
  EXPECT_EQ(check.body, "");
  for (const char* absent : {"accept", "content-type"}) EXPECT_FALSE(check.header(absent)) << absent;
  EXPECT_EQ(config_.applied.back(),
            (FakeConfiguration::Applied{"codex-app", "razozuz", "sk-new-1", std::nullopt, false, std::nullopt}));
  EXPECT_EQ(store_.entries.at("issued-7-Codex"), R"({"id":101,"fingerprint":")" + sha256_hex("sk-new-1") + R"("})");

  // Only the status is read: an answer announcing a body beyond the cap still confirms the key.
  on("GET /api/keys/101", Reply::stall_after_head(200, 5 * 1024 * 1024));
  EXPECT_EQ(message(run(account("codex"))), "配置已保存。");
  EXPECT_EQ(calls().back(), "GET /api/keys/101");

  // Gone at the service: a new key replaces it.
  on("GET /api/keys/101", Reply::text(404, ""));
  EXPECT_EQ(message(run(account("codex"))), "配置已保存。");
  EXPECT_EQ(calls().back(), "POST /api/keys");
  // The second issue overwrites the same entry, so the record now points at id 102 and the dead id
  // 101 is forgotten.
  EXPECT_EQ(store_.entries.at("issued-7-Codex"), R"({"id":102,"fingerprint":")" + sha256_hex("sk-new-2") + R"("})");
}

TEST_F(Configure, AnUnclearStateOfTheRecordedKeyIssuesNothing) {
  ASSERT_TRUE(run(account("claude")));
  const auto before = store_.entries;
  struct Case {
    Reply reply;
    std::string message;
  };
  // Only a 404 counts as proof that the key is gone. On any of these answers a new key could leave
  // the old one alive beside it, so the run stops with an error.
  for (const auto& c :
       std::vector<Case>{{Reply::text(500, ""), "无法确认原有密钥状态，请稍后重试。"},
                         {Reply::text(401, ""), "无法确认原有密钥状态，请稍后重试。"},
                         {Reply::redirect(302, "https://www.razozuz.com/"), "无法确认原有密钥状态，请稍后重试。"},
                         {test::no_answer(), CONNECT_FAILED_MESSAGE}}) {
    on("GET /api/keys/101", c.reply);
    EXPECT_EQ(run(account("claude")).error(), c.message);
    EXPECT_NE(calls().back(), "POST /api/keys");
  }
  // The 401 case matters here: a refusal of this check does not erase the stored session, unlike a
  // 401 from GET /api/user.
  EXPECT_EQ(store_.entries, before);
  EXPECT_EQ(issued_, 1);
}

TEST_F(Configure, AFailedWriteOfTheReusedKeyRevokesNothing) {
  ASSERT_TRUE(run(account("claude")));
  const auto before = store_.entries;
  on("GET /api/keys/101", Reply::text(200, "{}"));
  config_.apply_error = "配置已被其他程序改动。为保护新设置，已停止覆盖。";
  EXPECT_EQ(run(account("claude")).error(), "配置已被其他程序改动。为保护新设置，已停止覆盖。");
  // There is no DELETE at the end. The reused key was in use before this run, so revoking it after
  // a failed write would break a working tool.
  EXPECT_EQ(calls(),
            (std::vector<std::string>{"GET /api/user", "POST /api/keys", "GET /api/user", "GET /api/keys/101"}));
  EXPECT_EQ(config_.applied.back().key, "sk-new-1");
  EXPECT_EQ(store_.entries, before);
}

TEST_F(Configure, ARecordTheToolNoLongerUsesIsNotReused) {
  ASSERT_TRUE(run(account("claude")));
  // The recorded fingerprint belongs to "sk-new-1", so reusable_key() finds no match. The second
  // run then goes straight to POST without asking about key 101.
  config_.current_key = "sk-typed-by-hand";
  EXPECT_TRUE(run(account("claude")));
  EXPECT_EQ(calls(), (std::vector<std::string>{"GET /api/user", "POST /api/keys", "GET /api/user", "POST /api/keys"}));

  // Unreadable records count as none.
  store_.entries["issued-7-Claude Code"] = R"({"id":-1,"fingerprint":"x"})";
  // The tool holds "sk-new-2" by now, but the damaged record gives neither a valid id nor a usable
  // fingerprint, so a third key is issued.
  EXPECT_TRUE(run(account("claude")));
  EXPECT_EQ(issued_, 3);
}

TEST_F(Configure, AFailedWriteRevokesTheNewKey) {
  // Set before the first run, so the key is issued and then can't be written. It is revoked
  // because no tool uses it.
  config_.apply_error = "配置已被其他程序改动。为保护新设置，已停止覆盖。";
  on("DELETE /api/keys/101", Reply::text(204, ""));
  EXPECT_EQ(run(account("claude")).error(), "配置已被其他程序改动。为保护新设置，已停止覆盖。");
  EXPECT_EQ(calls().back(), "DELETE /api/keys/101");
  auto revoke = requests().back();
  EXPECT_EQ(revoke.header("authorization"), "Bearer tok-1");
  EXPECT_EQ(revoke.body, "");
  for (const char* absent : {"accept", "content-type"}) EXPECT_FALSE(revoke.header(absent)) << absent;
  EXPECT_FALSE(store_.entries.contains("issued-7-Claude Code"));

  // The failed run left no record, so this one issues id 102. When the revocation fails as well,
  // the id is added to the write error so the user can remove the key by hand.
  on("DELETE /api/keys/102", Reply::text(500, ""));
  EXPECT_EQ(run(account("claude")).error(),
            "配置已被其他程序改动。为保护新设置，已停止覆盖。 请前往控制台撤销本次未使用的密钥（ID 102）。");
  on("DELETE /api/keys/103", test::no_answer());
  EXPECT_EQ(run(account("claude")).error(),
            "配置已被其他程序改动。为保护新设置，已停止覆盖。 请前往控制台撤销本次未使用的密钥（ID 103）。");
  EXPECT_FALSE(store_.entries.contains("issued-7-Claude Code"));
}

TEST_F(Configure, AKeyWrittenButNotRecordedIsStillASuccess) {
  // The store breaks once the key has been written.
  struct BreakingConfiguration final : ToolConfiguration {
    test::MemoryCredentialStore& store;
    explicit BreakingConfiguration(test::MemoryCredentialStore& s) : store(s) {}
    Result<std::optional<std::string>> conflict(const catalog::AppId&, const std::optional<std::string>&) override {
      return std::optional<std::string>();
    }
    Status apply(const catalog::AppId&, std::optional<catalog::Site>, std::string_view,
                 const std::optional<std::string>&, bool, const std::optional<std::string>&) override {
      // Breaking the store only here lets the earlier steps read the session and issue a key as
      // usual. The one thing left to fail is saving the record.
      store.fail_with = "locked";
      return ok();
    }
    Result<std::optional<std::string>> reusable_key(const catalog::AppId&, catalog::Site, std::string_view) override {
      return std::optional<std::string>();
    }
  } breaking(store_);
  auto reply = configure(breaking, store_, account("workbuddy"));
  ASSERT_TRUE(reply) << reply.error();
  // The tool already has a working key at this point, so the reply is a success whose message
  // warns against configuring again.
  EXPECT_EQ(reply->dump(), R"({"message":"已写入配置，但无法记录密钥编号，请勿重复配置。"})");
}

TEST_F(Configure, AnUnconfirmedWarningStopsBeforeAnyRequest) {
  config_.conflict_text = "将覆盖现有配置。";
  EXPECT_EQ(run(account("claude")).error(), "将覆盖现有配置。");
  EXPECT_TRUE(requests().empty());
  EXPECT_TRUE(config_.applied.empty());
  // The warning text is still set; confirming is what lets the run pass it.
  EXPECT_TRUE(run(account("claude", true)));
  EXPECT_EQ(config_.applied.back().confirmed, true);

  config_.status_error = "请重启 Razozuz 再试";
  // Confirmation covers only a warning. If the state of the tool can't be read, the run fails
  // regardless.
  EXPECT_EQ(run(account("claude", true)).error(), "请重启 Razozuz 再试");
}

TEST_F(Configure, WorkBuddyGetsTheDefaultModelAndOthersNone) {
  struct Case {
    std::string id;
    std::optional<std::string> model;
    std::optional<std::string> written;
  };
  for (const auto& c : std::vector<Case>{{"workbuddy", std::nullopt, "gpt-6.2-sol"},
                                         {"workbuddy", " \u3000 ", "gpt-6.2-sol"},
                                         {"workbuddy", " gpt-5 ", "gpt-5"},
                                         {"codex", "gpt-5", std::nullopt},
                                         {"claude", "opus", std::nullopt}}) {
    auto request = account(c.id);
    request.model = c.model;
    config_.log.clear();
    // A repeated "workbuddy" run finds its record, but the key check meets the unscripted 404. The
    // key then counts as gone and a new one is issued, so each case ends in a write.
    ASSERT_TRUE(run(request)) << c.id;
    EXPECT_EQ(config_.applied.back().model, c.written) << c.id;
    // The conflict check comes first and is given the final model, so a warning is about what will
    // really be written.
    EXPECT_EQ(config_.log.front(), "status " + c.id + " " + c.written.value_or("-")) << c.id;
  }
}

TEST_F(Configure, AccountModeNeedsAUsableSession) {
  store_.entries.erase("account");
  EXPECT_EQ(run(account("claude")).error(), SESSION_EXPIRED_MESSAGE);
  // A token with a space can't go into the header, so it counts as an expired session and no
  // request is made.
  store_.entries["account"] = "tok 1";
  EXPECT_EQ(run(account("claude")).error(), SESSION_EXPIRED_MESSAGE);
  EXPECT_TRUE(requests().empty());

  store_.entries["account"] = "tok-1";
  on("GET /api/user", json_reply(401, "{}"));
  EXPECT_EQ(run(account("claude")).error(), SESSION_EXPIRED_MESSAGE);
  EXPECT_FALSE(store_.entries.contains("account"));

  store_.entries["account"] = "tok-1";
  on("GET /api/user", json_reply(200, R"({"id":7})"));
  // The user request succeeds this time, so the 401 comes from the issuing step. It ends the
  // session in the same way.
  on("POST /api/keys", json_reply(401, "{}"));
  EXPECT_EQ(run(account("claude")).error(), SESSION_EXPIRED_MESSAGE);
  EXPECT_FALSE(store_.entries.contains("account"));
  EXPECT_TRUE(config_.applied.empty());

  store_.entries["account"] = "tok-1";
  store_.fail_with = "locked";
  // The earlier parts of the test did send requests, so the count is compared with this value
  // rather than with zero.
  const auto sent = calls().size();
  EXPECT_EQ(run(account("claude")).error(), CREDENTIAL_STORE_MESSAGE);
  EXPECT_EQ(calls().size(), sent);
}

TEST_F(Configure, AMalformedIssueAnswerWritesNothing) {
  // Both fields must sit in a "data" object, with a positive integer id and a key that is
  // non-empty and has no spaces. The first answer is refused only because that wrapper is absent.
  for (const char* answer :
       {R"({"id":5,"key":"sk-1"})", R"({"data":{"id":5}})", R"({"data":{"key":"sk-1"}})",
        R"({"data":{"id":-5,"key":"sk-1"}})", R"({"data":{"id":5,"key":""}})", R"({"data":{"id":5,"key":"sk 1"}})",
        R"({"data":{"id":"5","key":"sk-1"}})", R"({"data":[5,"sk-1"]})"}) {
    on("POST /api/keys", json_reply(200, answer));
    EXPECT_EQ(run(account("claude")).error(), UNEXPECTED_DATA_MESSAGE) << answer;
  }
  EXPECT_TRUE(config_.applied.empty());
  // With position 0, rfind looks only at the start of the text, so it returns 0 exactly when the
  // call begins with DELETE. Nothing is revoked, even where the answer held a readable id.
  for (const auto& call : calls()) EXPECT_NE(call.rfind("DELETE", 0), 0u) << call;
}

}  // namespace
}  // namespace rz::account
