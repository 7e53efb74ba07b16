/*
 * Runs a configuration write and then its restore through the same fixture, and checks the bytes
 * on disk, the messages and the number of disk writes. The write leaves a sealed backup on disk
 * and its key in the credential store; the restore needs both. The sealed record pairs each file's
 * former content with the digest of what was written, so a later edit can be told from the tool's
 * own text.
 */
#include <gtest/gtest.h>

#include "config/service.h"
#include "config/storage/backup.h"
#include "core/crypto.h"
#include "storage_support.h"

namespace rz::config::test {
namespace {

using Opt = std::optional<std::string>;

class Restore : public ConfigHome {
 protected:
  Status apply(std::string_view id, std::string_view key = "sk-new") {
    return apply_configuration(app(), AppId(std::string(id)), Site::Razozuz, key, std::nullopt, true, std::nullopt);
  }
  Status restore(std::string_view id) { return restore_configuration(app(), AppId(std::string(id))); }
  // Throws when no key is stored yet, so a write has to come first.
  std::string key() { return credentials.entries.at(std::string(BACKUP_KEY_ENTRY)); }
  // Replaces the tool's backup with one sealed from `record`.
  void put_backup(Tool tool, const std::string& record) {
    // The stem is sealed in with the record and ties a backup to its tool, so a made-up record
    // needs the right stem to be opened.
    put(backup_of(tool), seal_backup(key(), paths(tool).stem, record).value());
  }

  // The comment and the loose spacing would be lost if the restore rewrote the JSON, so an equal
  // result shows that the raw bytes came back.
  const std::string original = "// mine\n{\"env\": {\"FOO\": \"1\"}, \"model\": \"opus\"}\n";
};

TEST_F(Restore, GivesBackTheOriginalBytesAndRemovesTheBackup) {
  put(claude_settings(), original);
  ASSERT_TRUE(apply("claude"));
  // Without a real change here, a restore that did nothing would pass the next checks.
  ASSERT_NE(get(claude_settings()), Opt(original));
  ASSERT_TRUE(restore("claude"));
  EXPECT_EQ(get(claude_settings()), Opt(original));
  EXPECT_FALSE(get(backup_of(Tool::Claude)));
  EXPECT_EQ(restore("claude").error(), NO_BACKUP_MESSAGE);
  // The key stays for the next backup.
  EXPECT_EQ(key().size(), 32u);
}

TEST_F(Restore, FilesThatDidNotExistAreRemovedAgain) {
  ASSERT_TRUE(apply("codex"));
  const auto codex = paths(Tool::Codex);
  ASSERT_TRUE(get(codex.files[0]) && get(codex.files[1]));
  // Both Codex ids share one set of files and one backup, so either id can undo the other's write.
  ASSERT_TRUE(restore("codex-app"));
  EXPECT_FALSE(get(codex.files[0]));
  EXPECT_FALSE(get(codex.files[1]));
  EXPECT_TRUE(fs::is_directory(codex.files[0].parent_path()));
}

TEST_F(Restore, NoBackupOrNoKey) {
  EXPECT_EQ(restore("claude").error(), BACKUP_KEY_MESSAGE);  // the key is fetched first
  credentials.entries[std::string(BACKUP_KEY_ENTRY)] = std::string(32, 'k');
  EXPECT_EQ(restore("claude").error(), NO_BACKUP_MESSAGE);
  EXPECT_EQ(restore("vscode").error(), "未知应用");
  // A folder in the backup's place counts as present but not regular, so the message differs from
  // that of a missing backup.
  fs::create_directories(backup_of(Tool::WorkBuddy));
  EXPECT_EQ(restore("workbuddy").error(), NOT_REGULAR_MESSAGE);
  EXPECT_TRUE(credentials.entries.size() == 1);
}

TEST_F(Restore, ALaterChangeIsNeverThrownAway) {
  put(claude_settings(), original);
  ASSERT_TRUE(apply("claude"));
  const std::string backup = get(backup_of(Tool::Claude)).value();
  put(claude_settings(), "{\"edited\": 1}");
  EXPECT_EQ(restore("claude").error(), CHANGED_MESSAGE);
  EXPECT_EQ(get(claude_settings()), Opt("{\"edited\": 1}"));
  EXPECT_EQ(get(backup_of(Tool::Claude)), Opt(backup));
  // A file that the user has already put back passes and is left as it is.
  put(claude_settings(), original);
  const int writes = disk.writes;
  ASSERT_TRUE(restore("claude"));
  EXPECT_EQ(get(claude_settings()), Opt(original));
  EXPECT_EQ(disk.log.back(), "remove " + platform::utf8_from_path(backup_of(Tool::Claude)));
  EXPECT_EQ(disk.writes, writes + 1);  // only the backup's removal
}

TEST_F(Restore, OnlyTheChangedCodexFilesAreRestored) {
  const auto codex = paths(Tool::Codex);
  put(codex.files[0], "model = \"mine\"\n");
  put(codex.files[1], "{\"OPENAI_API_KEY\": \"sk-old\"}");
  ASSERT_TRUE(apply("codex"));
  // This file holds its original again while auth.json still holds the written text, so each file
  // has to be judged by itself.
  put(codex.files[0], "model = \"mine\"\n");  // put back by hand
  ASSERT_TRUE(restore("codex"));
  EXPECT_EQ(get(codex.files[0]), Opt("model = \"mine\"\n"));
  EXPECT_EQ(get(codex.files[1]), Opt("{\"OPENAI_API_KEY\": \"sk-old\"}"));
}

TEST_F(Restore, AnOlderCodexBackupOfConfigTomlAloneLeavesAuthJson) {
  const auto codex = paths(Tool::Codex);
  ASSERT_TRUE(apply("codex"));
  const std::string written = get(codex.files[0]).value();
  const std::string auth = get(codex.files[1]).value();
  // Unescaped, the record is two lists of one entry: the old text, then the digest of the present
  // config.toml. Without a fitting digest the restore would stop with the changed message. There
  // is no entry for auth.json, so that file is not touched.
  put_backup(Tool::Codex, "[[\"model = \\\"old\\\"\\n\"],[\"" + rz::sha256_hex(written) + "\"]]");
  ASSERT_TRUE(restore("codex"));
  EXPECT_EQ(get(codex.files[0]), Opt("model = \"old\"\n"));
  EXPECT_EQ(get(codex.files[1]), Opt(auth));
}

TEST_F(Restore, ATamperedBackupIsRefusedAndNothingIsWritten) {
  put(claude_settings(), original);
  ASSERT_TRUE(apply("claude"));
  ASSERT_TRUE(apply("workbuddy"));
  const std::string settings = get(claude_settings()).value();
  const std::string backup = get(backup_of(Tool::Claude)).value();
  std::string changed = backup;
  changed[backup.size() / 2] = changed[backup.size() / 2] == 'A' ? 'B' : 'A';

  struct Case {
    std::function<void()> damage;
    const char* why;
  };
  // Each step overwrites the whole backup, so the damage does not add up. The first three fail at
  // the seal. The last three are sealed with the right key and stem and fail on their shape, since
  // Claude needs two lists of one entry.
  const Case cases[] = {
      {[&] { put(backup_of(Tool::Claude), changed); }, "one changed character"},
      {[&] { put(backup_of(Tool::Claude), backup.substr(0, backup.size() - 8)); }, "truncated"},
      {[&] { put(backup_of(Tool::Claude), get(backup_of(Tool::WorkBuddy)).value()); }, "another tool's backup"},
      {[&] { put_backup(Tool::Claude, "[[\"x\"],[null],[null]]"); }, "not a record"},
      {[&] { put_backup(Tool::Claude, "[[\"a\",\"b\"],[null,null]]"); }, "two files for Claude"},
      {[&] { put_backup(Tool::Claude, "[[\"a\"],[]]"); }, "lists of unequal length"},
  };
  for (const auto& c : cases) {
    c.damage();
    const int writes = disk.writes;
    EXPECT_EQ(restore("claude").error(), BACKUP_INVALID_MESSAGE) << c.why;
    EXPECT_EQ(disk.writes, writes) << c.why;
    EXPECT_EQ(get(claude_settings()), Opt(settings)) << c.why;
  }
  // Another key: the same refusal; a deleted key: the key message.
  put(backup_of(Tool::Claude), backup);
  credentials.entries[std::string(BACKUP_KEY_ENTRY)] = std::string(32, 'z');
  EXPECT_EQ(restore("claude").error(), BACKUP_INVALID_MESSAGE);
  credentials.entries.clear();
  EXPECT_EQ(restore("claude").error(), BACKUP_KEY_MESSAGE);
  EXPECT_EQ(get(claude_settings()), Opt(settings));
}

TEST_F(Restore, AFailedStepLeavesFilesAndBackupForAnotherTry) {
  const auto codex = paths(Tool::Codex);
  put(codex.files[0], "model = \"mine\"\n");
  ASSERT_TRUE(apply("codex"));
  const Contents after = {get(codex.files[0]), get(codex.files[1]), get(codex.backup)};
  // The steps for the two files are writes 0 and 1, and the backup's removal comes last as write
  // 2. When that one fails, both files are already restored and have to be set back to the written
  // text.
  for (int failing = 0; failing < 3; ++failing) {
    SCOPED_TRACE(failing);
    disk.writes = 0;
    disk.fail_write = failing;
    EXPECT_EQ(restore("codex").error(), WRITE_MESSAGE);
    EXPECT_EQ((Contents{get(codex.files[0]), get(codex.files[1]), get(codex.backup)}), after);
  }
  disk.fail_write.reset();
  ASSERT_TRUE(restore("codex"));
  EXPECT_EQ(get(codex.files[0]), Opt("model = \"mine\"\n"));
  EXPECT_FALSE(get(codex.files[1]));
}

}  // namespace
}  // namespace rz::config::test
