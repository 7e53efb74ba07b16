/*
 * Drives apply_configuration end to end through the Apply fixture and checks three places after
 * each call: the tool's own files, the sealed backup and the credential entry that holds the
 * backup key. The fixture's disk numbers its writes from 0, so a test can fail a chosen write or
 * slip in a change just before it. Most tests are a run of applies in which a later step needs the
 * files, backup or key left by an earlier one, so their order matters. PointedFs and ForeignWriter
 * serve the last test, which repeats one configure with a concurrent replacement at each point
 * around its file operations.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "config/documents/tool_documents.h"
#include "config/service.h"
#include "config/storage/backup.h"
#include "core/crypto.h"
#include "storage_support.h"

namespace rz::config::test {
namespace {

using Opt = std::optional<std::string>;

// One message answers both a bad key and a bad model, so a test that gets it can't tell which of
// the two was refused; the rows below vary one at a time.
constexpr const char* CHECK_MESSAGE = "请检查 API Key 和模型名称。";
constexpr const char* ENV_WARNING_MESSAGE = "将清空并重建 env，移除其中的旧凭据、模型映射和其他变量。";

// A settings.json of a user who has been using Claude Code for a while.
const std::string SETTINGS_PREFIX =
    "// my settings\n{\n  \"permissions\": {\"allow\": [\"Bash(ls:*)\"]}, // keep\n"
    "  \"hooks\": {\"PreToolUse\": []},\n  \"env\": ";
const std::string OLD_ENV = "{\"ANTHROPIC_AUTH_TOKEN\": \"sk-old\", \"FOO\": \"1\"}";
// Prefix and suffix enclose exactly the value of env. With the user's comments and odd spacing in
// them, comparing both ends byte for byte shows that nothing outside env was reformatted.
const std::string SETTINGS_SUFFIX = ",\n  \"model\": \"opus\"\n}\n";

// Confirmed defaults to true, so a test that isn't about the warnings can overwrite an existing
// configuration; the tests of the warnings pass false themselves.
class Apply : public ConfigHome {
 protected:
  // The id and the site as the page sends them.
  Status apply(std::string_view id, std::string_view site, std::string_view key, Opt model = std::nullopt,
               bool confirmed = true, Opt base_url = std::nullopt) {
    // The parsed site is handed on unchecked, so an unknown site is answered through the returned
    // status like the other request errors.
    return apply_configuration(app(), AppId(std::string(id)), catalog::parse_site(site), key, model, confirmed,
                               base_url);
  }
  // Undoes the sealing with the key from the credential store and the tool's stem, then parses the
  // result. The key entry and the backup must both exist: at() throws for a missing entry, value()
  // for a missing file.
  BackupRecord record_of(Tool tool) {
    auto key = credentials.entries.at(std::string(BACKUP_KEY_ENTRY));
    return parse_backup_record(open_backup(key, paths(tool).stem, get(backup_of(tool)).value()).value()).value();
  }
  // Throws when the file does not exist; a test that expects it to be absent asks
  // get(claude_settings()) instead.
  std::string settings() { return get(claude_settings()).value(); }
};

TEST_F(Apply, RequestIsCheckedBeforeAnyFileIsRead) {
  disk.fail_reads = true;  // a read would answer the read message instead
  struct Case {
    std::string id, site, key;
    Opt model, base_url;
    std::string message;
  };
  const std::string url_message = "请填写完整的 HTTP 或 HTTPS 地址，不要包含账号、密码、查询参数或片段。";
  // Site names match by exact case, so "Razozuz" is unknown. Spaces around a key are refused, not
  // trimmed, unlike those around a model. "\xC2\x85" is the control character U+0085 in UTF-8, and
  // the byte \xFF can't occur in valid UTF-8, so control characters are looked for beyond ASCII
  // and broken text is refused too.
  const Case cases[] = {
      {"claude-code", "razozuz", "sk-1", {}, {}, "未知应用"},
      {"claude", "custom", "sk-1", Opt("m"), {}, "请填写自定义 Base URL。"},
      {"codex", "custom", "sk-1", {}, Opt("ftp://x.test"), url_message},
      {"workbuddy", "custom", "sk-1", {}, Opt("https://user@x.test/v1"), url_message},
      {"claude", "Razozuz", "sk-1", {}, {}, "未知服务站点"},
      {"claude", "", "sk-1", {}, {}, "未知服务站点"},
      {"codex", "other", "sk-1", {}, Opt("https://x.test"), "未知服务站点"},
      {"claude", "razozuz", "", {}, {}, CHECK_MESSAGE},
      {"claude", "razozuz", " sk-1", {}, {}, CHECK_MESSAGE},
      {"claude", "razozuz", "sk-1 ", {}, {}, CHECK_MESSAGE},
      {"claude", "razozuz", "sk\t1", {}, {}, CHECK_MESSAGE},
      {"claude", "razozuz", "sk-密钥", {}, {}, CHECK_MESSAGE},
      {"claude", "razozuz", "sk-\x7f", {}, {}, CHECK_MESSAGE},
      {"claude", "razozuz", "sk-1", Opt("a\nb"), {}, CHECK_MESSAGE},
      {"claude", "razozuz", "sk-1", Opt("a\x7f"), {}, CHECK_MESSAGE},
      {"claude", "razozuz", "sk-1", Opt("a\xC2\x85z"), {}, CHECK_MESSAGE},
      {"claude", "razozuz", "sk-1", Opt("a\xFF"), {}, CHECK_MESSAGE},
  };
  for (const auto& c : cases) {
    // Confirmed is true here, so a refusal can't be the overwrite warning.
    auto done = apply(c.id, c.site, c.key, c.model, true, c.base_url);
    ASSERT_FALSE(done) << c.id << " " << c.site << " " << c.key;
    EXPECT_EQ(done.error(), c.message) << c.id << " " << c.site << " " << c.key;
  }
  // The folder from the environment belongs to the checks made before reading: reads still fail at
  // this point, yet the answer is about the variable.
  env.vars["CLAUDE_CONFIG_DIR"] = "relative";
  EXPECT_EQ(apply("claude", "razozuz", "sk-1").error(), "CLAUDE_CONFIG_DIR 应为绝对路径，请检查后重试。");
  EXPECT_EQ(disk.writes, 0);
  EXPECT_TRUE(credentials.entries.empty());
  // And then the file's own message.
  env.vars.clear();
  // The same request now passes the checks and meets the failing read. This shows the switch was
  // working, so the earlier messages really came before a read.
  EXPECT_EQ(apply("claude", "razozuz", "sk-1").error(), READ_MESSAGE);
}

TEST_F(Apply, WarnsThenRewritesOnlyEnvWithABackup) {
  const std::string original = SETTINGS_PREFIX + OLD_ENV + SETTINGS_SUFFIX;
  put(claude_settings(), original);

  // The old env is not empty, so an unconfirmed request stops at the warning, before a backup is
  // written or a backup key is made.
  EXPECT_EQ(apply("claude", "razozuz", "sk-new", std::nullopt, false).error(), ENV_WARNING_MESSAGE);
  EXPECT_EQ(settings(), original);
  EXPECT_EQ(disk.writes, 0);
  EXPECT_TRUE(credentials.entries.empty());

  ASSERT_TRUE(apply("claude", "razozuz", "sk-new", std::nullopt, true));
  const std::string now = settings();
  ASSERT_TRUE(now.starts_with(SETTINGS_PREFIX)) << now;
  ASSERT_TRUE(now.ends_with(SETTINGS_SUFFIX)) << now;
  // What remains between the two known ends is the new env value. Searching this part alone keeps
  // a match elsewhere in the file from passing for one in env.
  const std::string env_text =
      now.substr(SETTINGS_PREFIX.size(), now.size() - SETTINGS_PREFIX.size() - SETTINGS_SUFFIX.size());
  EXPECT_NE(env_text.find("\"ANTHROPIC_BASE_URL\""), std::string::npos);
  EXPECT_NE(env_text.find("https://api.razozuz.com/anthropic"), std::string::npos);
  EXPECT_NE(env_text.find("sk-new"), std::string::npos);
  // FOO was not one of the tool's own variables, and it goes as well: env is rebuilt, not merged.
  EXPECT_EQ(env_text.find("FOO"), std::string::npos);
  expect_owner_only(claude_settings());

  // The backup is a single line, and the old key can't be read in it although the whole old file
  // is inside.
  const std::string backup = get(backup_of(Tool::Claude)).value();
  EXPECT_EQ(backup.find_first_of("\r\n"), std::string::npos);
  EXPECT_EQ(backup.find("sk-old"), std::string::npos);
  expect_owner_only(backup_of(Tool::Claude));
  // The record pairs the exact earlier text with the digest of the text now on disk, one element
  // in each list because Claude has one file.
  EXPECT_EQ(record_of(Tool::Claude), (BackupRecord{{Opt(original)}, {Opt(sha256_hex(now))}}));
}

TEST_F(Apply, ResolvesTheAddressEachToolNeeds) {
  struct Case {
    std::string id, site;
    Opt base_url;
    std::string written;
  };
  const Case cases[] = {
      {"claude", "razozuz", Opt("https://ignored.test"), "\"https://api.razozuz.com/anthropic\""},
      {"claude", "ent", {}, "\"https://ent.razozuz.com/anthropic\""},
      {"claude", "custom", Opt(" HTTPS://My.Example:443/api/ "), "\"https://my.example/api\""},
      {"workbuddy", "custom", Opt("https://my.example/v1"), "\"https://my.example/v1/chat/completions\""},
      {"workbuddy", "custom", Opt("https://my.example/v1/chat/completions/"),
       "\"https://my.example/v1/chat/completions\""},
      {"workbuddy", "ent", {}, "\"https://ent.razozuz.com/v1/chat/completions\""},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(apply(c.id, c.site, "sk-1", Opt("m1"), true, c.base_url)) << c.written;
    const Tool tool = tool_for_app(AppId(c.id)).value();
    const std::string text = get(paths(tool).files[0]).value();
    EXPECT_NE(text.find(c.written), std::string::npos) << text;
    EXPECT_EQ(text.find("chat/completions/chat/completions"), std::string::npos) << text;
  }
}

TEST_F(Apply, BlankModelIsNoModel) {
  // U+3000, the ideographic space, counts as blank along with space and tab, so no model is
  // written at all rather than an empty one.
  ASSERT_TRUE(apply("claude", "razozuz", "sk-1", Opt(" \t\u3000")));
  EXPECT_EQ(settings().find("ANTHROPIC_MODEL"), std::string::npos);
  ASSERT_TRUE(apply("claude", "razozuz", "sk-1", Opt("  sonnet  ")));
  EXPECT_NE(settings().find("\"ANTHROPIC_MODEL\": \"sonnet\""), std::string::npos) << settings();
}

TEST_F(Apply, AnUnchangedResultWritesNothingAndKeepsTheBackup) {
  // An env without entries gives the first apply something to change, so a backup exists before
  // the repeated request.
  put(claude_settings(), "{\"env\": {}}");
  ASSERT_TRUE(apply("claude", "razozuz", "sk-1"));
  ASSERT_TRUE(apply("claude", "razozuz", "sk-1"));
  const std::string written = settings();
  const std::string backup = get(backup_of(Tool::Claude)).value();
  const int writes = disk.writes;
  credentials.fail_with = "locked";  // the store is not even asked
  auto again = apply("claude", "razozuz", "sk-1");
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(disk.writes, writes);
  EXPECT_EQ(settings(), written);
  // A backup holds the state before the latest write. Had the repeat written the same text again,
  // the backup would now hold our own configuration and the user's earlier file would be lost from
  // it.
  EXPECT_EQ(get(backup_of(Tool::Claude)), Opt(backup));
}

TEST_F(Apply, TheBackupDescribesTheStateBeforeTheLatestWrite) {
  ASSERT_TRUE(apply("codex", "razozuz", "sk-1"));
  // An empty element means that the file did not exist, which is different from an empty file:
  // restoring such a state removes the file.
  EXPECT_EQ(record_of(Tool::Codex).previous, (Contents{std::nullopt, std::nullopt}));
  const Contents first = {get(paths(Tool::Codex).files[0]), get(paths(Tool::Codex).files[1])};
  ASSERT_TRUE(first[0] && first[1]);
  // Codex App shares the files and the backup of Codex.
  ASSERT_TRUE(apply("codex-app", "ent", "sk-2", std::nullopt, false));
  BackupRecord record = record_of(Tool::Codex);
  // Only one step back is kept: the record now holds the files as the first apply left them, no
  // longer the state in which neither existed.
  EXPECT_EQ(record.previous, first);
  EXPECT_EQ(record.digests,
            (Contents{sha256_hex(get(paths(Tool::Codex).files[0])), sha256_hex(get(paths(Tool::Codex).files[1]))}));
}

TEST_F(Apply, WorkBuddyWarnsOnlyOnceItsOwnEntryExists) {
  // There is no entry of ours yet, so even an unconfirmed request goes through; the same request
  // with another key then has something to replace and must be confirmed.
  ASSERT_TRUE(apply("workbuddy", "razozuz", "sk-1", std::nullopt, false));
  EXPECT_EQ(apply("workbuddy", "razozuz", "sk-2", std::nullopt, false).error(),
            "将更新 Razozuz 添加的 WorkBuddy 模型和密钥，保留其他模型。");
  ASSERT_TRUE(apply("workbuddy", "razozuz", "sk-2", std::nullopt, true));
}

TEST_F(Apply, AMalformedFileIsNeverOverwritten) {
  put(claude_settings(), "{\"env\": ");
  EXPECT_EQ(apply("claude", "razozuz", "sk-1").error(), JSON_MESSAGE);
  put(paths(Tool::Codex).files[0], "[broken");
  EXPECT_EQ(apply("codex", "razozuz", "sk-1").error(), CODEX_TOML_MESSAGE);
  // Parsing comes before the backup, so a file that can't be parsed causes no write at all,
  // neither of the backup nor of the tool's files.
  EXPECT_EQ(disk.writes, 0);
  EXPECT_EQ(get(claude_settings()), Opt("{\"env\": "));
}

TEST_F(Apply, AFileChangedDuringTheWriteStopsItAndUndoes) {
  const std::string original = SETTINGS_PREFIX + OLD_ENV + SETTINGS_SUFFIX;
  put(claude_settings(), original);
  // Another program edits settings.json after the read, while the backup is written.
  disk.before_write = [this](int number, const fs::path&) {
    // Write 0 is the backup, so the edit lands after settings.json was read and before it would be
    // replaced.
    if (number == 0) put(claude_settings(), "{\"edited\": true}");
  };
  EXPECT_EQ(apply("claude", "razozuz", "sk-1").error(), CHANGED_MESSAGE);
  EXPECT_EQ(get(claude_settings()), Opt("{\"edited\": true}"));
  // There was no backup before this attempt, so the undo removes the one just written; the edited
  // settings.json is left alone rather than set back to the text read earlier.
  EXPECT_FALSE(get(backup_of(Tool::Claude)));
}

// CLAUDE_CONFIG_DIR with ".." over a folder that does not exist writes into the folder the
// text names, and makes no other folder.
TEST_F(Apply, AFolderWithDotDotOverAMissingFolder) {
  env.vars["CLAUDE_CONFIG_DIR"] = platform::utf8_from_path(home.path() / "cfg" / "missing" / ".." / "claude");
  ASSERT_TRUE(apply("claude", "razozuz", "sk-1"));
  EXPECT_TRUE(get(home.path() / "cfg" / "claude" / "settings.json"));
  EXPECT_FALSE(fs::exists(home.path() / "cfg" / "missing"));
  ASSERT_TRUE(restore_configuration(app(), AppId("claude")));
  // The file did not exist before the apply, so restoring means removing it, and the restore must
  // resolve the folder in the same way to find it.
  EXPECT_FALSE(get(home.path() / "cfg" / "claude" / "settings.json"));
}

// Another of our processes writing the configuration holds the lock file in the data folder:
// this write waits for it, then builds on what it left.
TEST_F(Apply, WaitsWhileAnotherProcessWritesTheConfiguration) {
  const fs::path lock_file = home.path() / "local" / "cc.razozuz.desktop" / "config.lock";
  // A wait of zero either takes the lock at once or fails, so the test can't hang here.
  auto other = disk.real.lock_file(lock_file, std::chrono::milliseconds(0));
  ASSERT_TRUE(other);
  // The apply has to run on another thread, since this one holds the lock and must release it
  // while the apply is waiting.
  auto waiting = std::async(std::launch::async, [this] { return apply("claude", "razozuz", "sk-1"); });
  EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(400)), std::future_status::timeout);
  EXPECT_FALSE(get(claude_settings()));
  // Written while the lock is still held: the new text can appear in the result only if the apply
  // reads settings.json after it gets the lock, not before.
  put(claude_settings(), "{\"model\": \"opus\"}\n");  // what the other process wrote
  other->reset();
  ASSERT_TRUE(waiting.get());
  EXPECT_NE(settings().find("\"model\": \"opus\""), std::string::npos) << settings();
  EXPECT_NE(settings().find("sk-1"), std::string::npos);
  expect_owner_only(lock_file);
}

TEST_F(Apply, TheBackupKeyRules) {
  ASSERT_TRUE(apply("claude", "razozuz", "sk-1"));
  const std::string claude_backup = get(backup_of(Tool::Claude)).value();
  const std::string claude_settings_text = settings();

  // The key is gone while a backup exists: nothing is written and no key is made.
  credentials.entries.clear();
  // Site and key differ from the first apply on purpose. An unchanged result succeeds without
  // asking for the backup key, and this check would then not be reached. A newly made key could
  // not open the existing backup.
  EXPECT_EQ(apply("claude", "ent", "sk-2").error(), BACKUP_KEY_MESSAGE);
  EXPECT_TRUE(credentials.entries.empty());
  EXPECT_EQ(settings(), claude_settings_text);
  EXPECT_EQ(get(backup_of(Tool::Claude)), Opt(claude_backup));

  // A tool without a backup gets a new key.
  ASSERT_TRUE(apply("codex", "razozuz", "sk-1"));
  EXPECT_EQ(credentials.entries.count(std::string(BACKUP_KEY_ENTRY)), 1u);

  // A locked store never leads to a new key.
  credentials.entries.clear();
  credentials.fail_with = "locked";
  // WorkBuddy has no backup, so a key that was merely absent would be made anew, as for Codex
  // above. A store that fails to answer must not be taken for one without the entry.
  EXPECT_EQ(apply("workbuddy", "razozuz", "sk-1").error(), BACKUP_KEY_MESSAGE);
  credentials.fail_with.reset();
  EXPECT_TRUE(credentials.entries.empty());
  EXPECT_FALSE(get(paths(Tool::WorkBuddy).files[0]));
}

TEST_F(Apply, ALinkInTheBackupsPlaceIsNeverWrittenThrough) {
  const fs::path backup = backup_of(Tool::Claude);
  const fs::path elsewhere = home.path() / "elsewhere.enc";
  fs::create_directories(backup.parent_path());

  // A link to a regular file counts as a backup: without the key entry no new key is made.
  put(elsewhere, "old backup");
  if (!rz::test::make_link(elsewhere, backup)) GTEST_SKIP() << "wine makes no links";
  EXPECT_EQ(apply("claude", "razozuz", "sk-1").error(), BACKUP_KEY_MESSAGE);
  EXPECT_TRUE(credentials.entries.empty());
  // With a key, the guarded read of the backup refuses the link.
  credentials.entries[std::string(BACKUP_KEY_ENTRY)] = std::string(32, 'k');
  EXPECT_EQ(apply("claude", "razozuz", "sk-1").error(), NOT_REGULAR_MESSAGE);
  EXPECT_EQ(get(elsewhere), Opt("old backup"));

  // A dangling link is no backup, and it is refused all the same.
  fs::remove(backup);
  fs::remove(elsewhere);
  credentials.entries.clear();
  ASSERT_TRUE(rz::test::make_link(elsewhere, backup));
  EXPECT_EQ(apply("claude", "razozuz", "sk-1").error(), NOT_REGULAR_MESSAGE);
  // A write that followed the dangling link would have created its target, so the target's absence
  // shows that the link was not followed.
  EXPECT_FALSE(fs::exists(elsewhere));
  EXPECT_TRUE(fs::is_symlink(backup));
  EXPECT_FALSE(get(claude_settings()));
  EXPECT_EQ(disk.writes, 0);
}

TEST_F(Apply, AFailedWriteAtAnyStepLeavesTheFilesAsTheyWere) {
  ASSERT_TRUE(apply("codex", "razozuz", "sk-1"));
  const auto codex = paths(Tool::Codex);
  const Contents before = {get(codex.files[0]), get(codex.files[1]), get(codex.backup)};
  // A Codex configure makes three writes: 0 is the backup, 1 and 2 are the two files. Only the
  // chosen number fails, so the writes of the undo, which come after it, succeed and bring back
  // all three texts, the earlier backup included.
  for (int failing = 0; failing < 3; ++failing) {
    SCOPED_TRACE(failing);
    disk.writes = 0;
    disk.fail_write = failing;
    EXPECT_EQ(apply("codex", "ent", "sk-2").error(), WRITE_MESSAGE);
    EXPECT_EQ((Contents{get(codex.files[0]), get(codex.files[1]), get(codex.backup)}), before);
  }
  // An undo that cannot finish keeps the new backup, which still restores the old state.
  disk.writes = 0;
  disk.fail_write = 2;
  // fail_write holds a single number. Write 2, the second file, fails first; when the undo starts
  // write 3 to put the first file back, the number is moved on so that this one fails too. The
  // first file therefore stays changed while the second was never replaced.
  disk.before_write = [&](int number, const fs::path&) {
    if (number == 3) disk.fail_write = 3;
  };
  EXPECT_EQ(apply("codex", "ent", "sk-2").error(), ROLLBACK_MESSAGE);
  EXPECT_NE(get(codex.files[0]), before[0]);
  EXPECT_EQ(get(codex.files[1]), before[1]);
  disk.before_write = nullptr;
  disk.fail_write.reset();
  ASSERT_TRUE(restore_configuration(app(), AppId("codex")));
  EXPECT_EQ(get(codex.files[0]), before[0]);
  EXPECT_EQ(get(codex.files[1]), before[1]);
}

TEST_F(Apply, AnExceptionInsideBreaksTheLockUntilRestart) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const rz::test::AsciiTempFolder capture;
  // The block runs in a child process, because it breaks the lock and ends with exit. Its result
  // comes back as the exit code: 0 only if the exception reached the caller and both the status
  // and a second apply then ask for a restart. The hook is cleared in between, so the second apply
  // can't fail by throwing again.
  EXPECT_EXIT(
      {
        disk.before_write = [](int, const fs::path&) { throw std::runtime_error("crash"); };
        bool threw = false;
        try {
          (void)apply("claude", "razozuz", "sk-1");
        } catch (const std::runtime_error&) {
          threw = true;
        }
        disk.before_write = nullptr;
        auto status = config_status(app(), AppId("claude"), std::nullopt);
        auto again = apply("claude", "razozuz", "sk-1");
        std::exit(threw && !status && status.error() == "请重启 Razozuz 再试" && !again &&
                          again.error() == "请重启 Razozuz 再试"
                      ? 0
                      : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// The real file system, with a point before and after each of its calls where a stand-in for
// another program may act.
class PointedFs final : public platform::SecureFs {
  // Two points for each operation, and the result is taken before the second one: a change made
  // there makes what the caller is about to receive out of date, as a real program could.
  template <class F>
  auto around(F call) {
    point();
    auto result = call();
    point();
    return result;
  }
  // A file the port wrote, as real Windows would show it (see undo_wine_read_only).
  static platform::FsResult<void> written(platform::FsResult<void> done, const fs::path& path) {
    if (done) rz::test::undo_wine_read_only(path);
    return done;
  }
  platform::NativeSecureFs real_;

 public:
  // Holds a callable that does nothing rather than being empty, since calling an empty
  // std::function throws.
  std::function<void()> point = [] {};

  platform::FsResult<std::optional<platform::FileInfo>> stat(const fs::path& path) override {
    return around([&] { return real_.stat(path); });
  }
  platform::FsResult<std::optional<std::string>> read_file(const fs::path& path) override {
    return around([&] { return real_.read_file(path); });
  }
  platform::FsResult<void> create_directories(const fs::path& path, platform::FileMode mode) override {
    return around([&] { return real_.create_directories(path, mode); });
  }
  platform::FsResult<void> replace_file(const fs::path& path, std::string_view bytes,
                                        platform::FileMode mode) override {
    return written(around([&] { return real_.replace_file(path, bytes, mode); }), path);
  }
  platform::FsResult<void> remove_file(const fs::path& path) override {
    return around([&] { return real_.remove_file(path); });
  }
  platform::FsResult<void> move_no_replace(const fs::path& from, const fs::path& to) override {
    return written(around([&] { return real_.move_no_replace(from, to); }), to);
  }
  platform::FsResult<void> move_replace(const fs::path& from, const fs::path& to) override {
    return written(around([&] { return real_.move_replace(from, to); }), to);
  }
  platform::FsResult<void> write_new_file(const fs::path& path, std::string_view bytes,
                                          platform::FileMode mode) override {
    return written(around([&] { return real_.write_new_file(path, bytes, mode); }), path);
  }
  platform::FsResult<std::optional<platform::FileVersion>> file_version(const fs::path& path) override {
    return around([&] { return real_.file_version(path); });
  }
  // The caller got the seen version from an earlier call, so the point before this one falls
  // between looking and renaming. A replacement there has to be noticed by the operation itself.
  platform::FsResult<void> move_replace_if_unchanged(const fs::path& from, const fs::path& to,
                                                     const platform::FileVersion& seen) override {
    return written(around([&] { return real_.move_replace_if_unchanged(from, to, seen); }), to);
  }
  platform::FsResult<void> write_new_file_like(const fs::path& path, std::string_view bytes,
                                               const fs::path& model) override {
    return written(around([&] { return real_.write_new_file_like(path, bytes, model); }), path);
  }
  platform::FsResult<bool> held_open(const fs::path& path) override {
    return around([&] { return real_.held_open(path); });
  }
  platform::FsResult<void> remove_empty_folder(const fs::path& path) override {
    return around([&] { return real_.remove_empty_folder(path); });
  }
  // Taking the lock has its two points as well. The other program does not take this lock, so
  // holding it does not keep that program out.
  platform::FsResult<std::unique_ptr<platform::FileLock>> lock_file(const fs::path& path,
                                                                    std::chrono::milliseconds wait) override {
    return around([&] { return real_.lock_file(path, wait); });
  }
};

// Another program, on a thread of its own, that puts a new settings.json in place (written
// beside it and renamed onto it, as editors and synchronisation tools do) when it is asked to,
// while the asking thread waits.
class ForeignWriter {
 public:
  ForeignWriter(fs::path target, std::string text) : target_(std::move(target)), text_(std::move(text)) {
    // Started in the constructor's body, when the mutex, the condition variable and both flags
    // already exist; the thread uses them at once.
    thread_ = std::thread([this] {
      std::unique_lock lock(mutex_);
      for (;;) {
        wake_.wait(lock, [this] { return asked_ || ending_; });
        if (ending_) return;
        fs::path beside = target_;
        beside += ".foreign";
        // The temporary stream is closed at the end of this statement, so the whole text is in the
        // file before the rename puts it in place.
        std::ofstream(beside, std::ios::binary) << text_;
        fs::rename(beside, target_);
        // Both threads wait on the same condition variable with different conditions, so the flag
        // is changed under the mutex and each side checks its own condition on waking.
        asked_ = false;
        wake_.notify_all();
      }
    });
  }
  // The flag is set under the mutex so that the wake-up can't fall between the thread's check and
  // its sleep. The join comes after the mutex is released, because the thread needs it to return
  // from its wait.
  ~ForeignWriter() {
    {
      std::lock_guard lock(mutex_);
      ending_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }
  // Returns only when the new file is in place, so the replacement lies wholly between two steps
  // of the configure and each round repeats exactly.
  void replace_now() {
    std::unique_lock lock(mutex_);
    asked_ = true;
    wake_.notify_all();
    wake_.wait(lock, [this] { return !asked_; });
  }

 private:
  fs::path target_;
  std::string text_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool asked_ = false;
  bool ending_ = false;
  std::thread thread_;
};

// Another program replaces settings.json at each point of a configure, before and after every
// file operation: its change is never lost. Replaced before the first read, it is what the
// configure builds on; replaced later, the configure stops and leaves it there, also when it
// lands after the content was read the last time, just before the rename.
TEST_F(Apply, AFileReplacedAtAnyPointOfTheWriteKeepsTheOtherProgramsChange) {
  PointedFs pointed;
  app::States own_states;
  app::Runtime own_runtime;
  app::AppHandle handle(
      ui, platform::Ports{folders, env, credentials, pointed, clock, clipboard, opener, desktop_apps.ports()},
      own_runtime, own_states);
  const std::string padding(1 << 20, 'x');
  const std::string original = SETTINGS_PREFIX + OLD_ENV + ",\n  \"padding\": \"" + padding + "\"" + SETTINGS_SUFFIX;
  const std::string foreign = "{\n  \"foreign\": true,\n  \"padding\": \"" + padding + "\"\n}\n";
  auto configure = [&] {
    return apply_configuration(handle, AppId("claude"), Site::Razozuz, "sk-1", std::nullopt, true, {});
  };
  // Each round must start from the same state, the original settings and no backup, or the number
  // of points would differ from the count taken beforehand. The read-only marks are undone first
  // so that the files can be removed and overwritten.
  auto reset = [&] {
    rz::test::undo_wine_read_only_in(backup_of(Tool::Claude).parent_path());
    fs::remove_all(backup_of(Tool::Claude).parent_path());
    rz::test::undo_wine_read_only(claude_settings());
    put(claude_settings(), original);
  };

  // The points of a configure like those below (the first one also makes the lock's folder).
  reset();
  ASSERT_TRUE(configure());
  int points = 0;
  pointed.point = [&] { ++points; };
  reset();
  ASSERT_TRUE(configure());
  ForeignWriter writer(claude_settings(), foreign);
  for (int target = 0; target < points; ++target) {
    SCOPED_TRACE("point " + std::to_string(target) + " of " + std::to_string(points));
    reset();
    int at = 0;
    pointed.point = [&] {
      // Acts once per round: with target 3, calls 0 to 2 pass, call 3 replaces the file and leaves
      // the counter at 4, and later calls do nothing.
      if (at++ == target) writer.replace_now();
    };
    auto done = configure();
    pointed.point = [] {};
    // A run that ended before the chosen point would have had no replacement, and the checks below
    // would prove nothing about it.
    ASSERT_GT(at, target) << "the configure took another road";
    const std::string now = get(claude_settings()).value_or("");
    if (done) {
      // Built on the other program's file, or put in place before it.
      EXPECT_NE(now.find("\"foreign\": true"), std::string::npos) << "the other program's change is lost";
    } else {
      // Comparing the whole text also rules out an undo that puts the original settings back over
      // the other program's file.
      EXPECT_EQ(done.error(), CHANGED_MESSAGE);
      EXPECT_EQ(now, foreign) << "the other program's change is lost";
    }
    // Whether the configure succeeded or stopped, no temporary file of its own may stay beside
    // settings.json.
    for (const auto& entry : fs::directory_iterator(claude_settings().parent_path())) {
      EXPECT_FALSE(entry.path().filename().string().starts_with(".tmp")) << entry.path();
    }
  }
}

}  // namespace
}  // namespace rz::config::test
