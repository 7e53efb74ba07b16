/*
 * Checks two questions that are answered from a tool's files without changing them: what state its
 * configuration is in, and whether a key known by its fingerprint can be used again. Tests put
 * files by hand or run a configuration write and then ask; a status can also be turned into two
 * JSON forms. A broken document or an unknown id comes back as an error, while plain absence is a
 * normal answer.
 */
#include <gtest/gtest.h>

#include <cctype>

#include "config/documents/tool_documents.h"
#include "config/documents/workbuddy_entries.h"
#include "config/service.h"
#include "config/storage/files.h"
#include "core/crypto.h"
#include "storage_support.h"

namespace rz::config::test {
namespace {

using Opt = std::optional<std::string>;

class ConfigStatusOf : public ConfigHome {
 protected:
  Result<ConfigStatus> status(std::string_view id, Opt model = std::nullopt) {
    return config_status(app(), AppId(std::string(id)), model);
  }
};

// Compared as text, so the order of the members counts. An empty site or conflict is written as
// null, while an empty address or WorkBuddy model leaves its member out.
TEST(StatusJson, MembersInTheirOrderAndAbsentOnes) {
  EXPECT_EQ(serialize_config_status(ConfigStatus{}).dump(),
            R"({"site":null,"hasExisting":false,"canRestore":false,"conflict":null})");
  ConfigStatus full{Site::Custom, Opt("https://x.test/v1"), true, true, Opt("警告"), Opt("m1")};
  EXPECT_EQ(serialize_config_status(full).dump(),
            R"({"site":"custom","customBaseUrl":"https://x.test/v1","hasExisting":true,"canRestore":true,)"
            R"("conflict":"警告","workbuddyModel":"m1"})");
}

TEST(StatusJson, MembersAndAbsentOnes) {
  // This form sorts its members by name, so the same status gives another text than the ordered
  // form.
  EXPECT_EQ(to_json(ConfigStatus{}).dump(), R"({"canRestore":false,"conflict":null,"hasExisting":false,"site":null})");
  ConfigStatus full{Site::Custom, Opt("https://x.test/v1"), true, true, Opt("警告"), Opt("m1")};
  EXPECT_EQ(to_json(full), Json::parse(R"({"site":"custom","customBaseUrl":"https://x.test/v1","hasExisting":true,
      "canRestore":true,"conflict":"警告","workbuddyModel":"m1"})"));
}

TEST_F(ConfigStatusOf, NothingThereYet) {
  for (const char* id : {"claude", "codex", "codex-app", "workbuddy"})
    EXPECT_EQ(status(id).value(), ConfigStatus{}) << id;
  EXPECT_EQ(status("node").error(), "未知应用");
}

TEST_F(ConfigStatusOf, WhatCountsAsExisting) {
  // One of the two Codex files is enough, and further down a file of zero bytes counts as well:
  // presence decides, not content.
  put(paths(Tool::Codex).files[1], "{}");  // auth.json without config.toml
  EXPECT_TRUE(status("codex")->has_existing);
  fs::remove(paths(Tool::Codex).files[1]);
  put(paths(Tool::Codex).files[0], "");  // an empty config.toml
  EXPECT_TRUE(status("codex-app")->has_existing);
  put(paths(Tool::WorkBuddy).files[0], "");
  EXPECT_TRUE(status("workbuddy")->has_existing);
  // An empty settings.json is no JSON document.
  put(claude_settings(), "");
  EXPECT_EQ(status("claude").error(), JSON_MESSAGE);
  put(claude_settings(), "{\"env\": {\"A\": 1},}}");
  EXPECT_EQ(status("claude").error(), JSON_MESSAGE);
  fs::remove(claude_settings());
  fs::create_directory(claude_settings());
  EXPECT_EQ(status("claude").error(), NOT_REGULAR_MESSAGE);
}

TEST_F(ConfigStatusOf, AfterAWriteAndAfterTheRestore) {
  put(claude_settings(), "{\"env\": {\"FOO\": \"1\"}}");
  auto before = status("claude").value();
  EXPECT_EQ(before.site, Site::Other);
  EXPECT_EQ(before.conflict, Opt("将清空并重建 env，移除其中的旧凭据、模型映射和其他变量。"));
  EXPECT_TRUE(before.has_existing);
  EXPECT_FALSE(before.can_restore);

  ASSERT_TRUE(apply_configuration(app(), AppId("claude"), Site::Razozuz, "sk-1", std::nullopt, true, std::nullopt));
  // This prefix is refused for WorkBuddy, so a good answer here shows that Claude's status skips
  // the model rule.
  auto after = status("claude", Opt("custom-local:ignored for Claude")).value();
  EXPECT_EQ(after.site, Site::Razozuz);
  EXPECT_EQ(after.custom_base_url, std::nullopt);
  EXPECT_TRUE(after.can_restore);
  EXPECT_EQ(to_json(after).count("customBaseUrl"), 0u);

  ASSERT_TRUE(apply_configuration(app(), AppId("claude"), Site::Custom, "sk-1", std::nullopt, true,
                                  Opt("https://my.test/api/")));
  auto custom = status("claude").value();
  // Claude reports its own custom address as "other" with the address.
  EXPECT_EQ(custom.site, Site::Other);
  // The address was given with a slash at its end and comes back without it.
  EXPECT_EQ(custom.custom_base_url, Opt("https://my.test/api"));

  // One restore uses up the backup although two writes went before, so a second write does not
  // stack another one.
  ASSERT_TRUE(restore_configuration(app(), AppId("claude")));
  EXPECT_FALSE(status("claude")->can_restore);
}

TEST_F(ConfigStatusOf, ABackupThatIsNoRegularFileCannotBeRestored) {
  fs::create_directories(backup_of(Tool::Claude));
  EXPECT_FALSE(status("claude")->can_restore);
  fs::remove(backup_of(Tool::Claude));
  // Links are followed for the answer: only a link to a regular file counts.
  fs::create_directories(home.path() / "folder");
  if (!rz::test::make_link(home.path() / "folder", backup_of(Tool::Claude))) GTEST_SKIP() << "wine makes no links";
  EXPECT_FALSE(status("claude")->can_restore);
  fs::remove(backup_of(Tool::Claude));
  ASSERT_TRUE(rz::test::make_link(home.path() / "missing", backup_of(Tool::Claude)));
  EXPECT_FALSE(status("claude")->can_restore);
  fs::remove(backup_of(Tool::Claude));
  put(home.path() / "elsewhere", "x");
  // The target holds a single letter, which is no sealed backup: the flag tells only that a
  // regular file can be reached, and opening it is left to the restore.
  ASSERT_TRUE(rz::test::make_link(home.path() / "elsewhere", backup_of(Tool::Claude)));
  EXPECT_TRUE(status("claude")->can_restore);
  // The restore itself never reads through the link.
  credentials.entries["config-backup-key-v1"] = std::string(32, 'k');
  // The key had to be set because the restore fetches it before it looks at the backup, and would
  // otherwise stop at the key message.
  EXPECT_EQ(restore_configuration(app(), AppId("claude")).error(), NOT_REGULAR_MESSAGE);
  EXPECT_EQ(get(home.path() / "elsewhere"), Opt("x"));
}

TEST_F(ConfigStatusOf, WorkBuddyModelAndItsNameRules) {
  ASSERT_TRUE(apply_configuration(app(), AppId("workbuddy"), Site::Razozuz, "sk-1", Opt("m1"), true, std::nullopt));
  auto wb = status("workbuddy").value();
  EXPECT_EQ(wb.workbuddy_model, Opt("m1"));
  EXPECT_EQ(wb.site, Site::Razozuz);
  EXPECT_EQ(wb.conflict, Opt("将更新 Razozuz 添加的 WorkBuddy 模型和密钥，保留其他模型。"));
  EXPECT_EQ(to_json(wb)["workbuddyModel"], "m1");
  // A model with the reserved prefix fails the whole status, while m2 passes although m1 is the
  // one configured.
  EXPECT_EQ(status("workbuddy", Opt("custom-local:m2")).error(), MODEL_PREFIX_MESSAGE);
  EXPECT_TRUE(status("workbuddy", Opt("m2")));
}

TEST_F(ConfigStatusOf, ReadsOnlyAndNeverAsksTheCredentialStore) {
  put(claude_settings(), "{}");
  // With the store set to fail, a good answer shows that the status does without it.
  credentials.fail_with = "locked";
  EXPECT_TRUE(status("claude"));
  EXPECT_EQ(disk.writes, 0);
  EXPECT_EQ(get(claude_settings()), Opt("{}"));
}

}  // namespace
}  // namespace rz::config::test

namespace rz::config::test {
namespace {

class ReusableKey : public ConfigHome {
 protected:
  Result<std::optional<std::string>> reusable(std::string_view id, std::string_view site, const std::string& key) {
    // Only the fingerprint goes in, so a key that comes back was found by the call and not echoed.
    // The site text must be one that parse_site knows, since its result is dereferenced at once.
    return reusable_key(app(), AppId(std::string(id)), *catalog::parse_site(site), rz::sha256_hex(key));
  }
};

TEST_F(ReusableKey, OnlyTheRecordedKeyOnTheSameSite) {
  EXPECT_EQ(reusable("claude", "razozuz", "sk-1").value(), std::nullopt);  // nothing configured
  ASSERT_TRUE(apply_configuration(app(), AppId("claude"), Site::Razozuz, "sk-1", std::nullopt, true, std::nullopt));
  ASSERT_TRUE(apply_configuration(app(), AppId("codex"), Site::Ent, "sk-2", std::nullopt, true, std::nullopt));
  EXPECT_EQ(reusable("claude", "razozuz", "sk-1").value(), Opt("sk-1"));
  EXPECT_EQ(reusable("codex-app", "ent", "sk-2").value(), Opt("sk-2"));
  // Each of these three misses by one part: first the key, then twice the site with the right key.
  EXPECT_EQ(reusable("claude", "razozuz", "sk-2").value(), std::nullopt);
  EXPECT_EQ(reusable("claude", "ent", "sk-1").value(), std::nullopt);
  EXPECT_EQ(reusable("codex", "razozuz", "sk-2").value(), std::nullopt);
  // The fingerprint is compared as given: upper-case hex is another text.
  std::string upper = rz::sha256_hex("sk-1");
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(reusable_key(app(), AppId("claude"), Site::Razozuz, upper).value(), std::nullopt);

  EXPECT_EQ(reusable("claude", "custom", "sk-1").error(), "未知服务站点");
  EXPECT_EQ(reusable("gemini", "razozuz", "sk-1").error(), "未知应用");
  // The same question gave sk-1 above; with a broken document it is an error and not a plain no.
  put(claude_settings(), "{");
  EXPECT_EQ(reusable("claude", "razozuz", "sk-1").error(), JSON_MESSAGE);
}

}  // namespace
}  // namespace rz::config::test
