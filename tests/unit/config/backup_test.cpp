/*
 * Covers backups of tool configuration at four levels: the key kept in a credential store, the
 * JSON text of a record, the cipher around that text, and the write that stores a sealed record
 * before it changes the tool's files. A record becomes text, the text is sealed under the key with
 * the path stem as associated data, and the result is one Base64 file. The write tests open that
 * file again with the same key and stem, so they also run the cipher and the parser. Failures are
 * compared by message, which pins what the caller is told.
 */
#include <gtest/gtest.h>

#include "config/storage/backup.h"
#include "core/base64.h"
#include "core/crypto.h"
#include "core/json.h"
#include "storage_support.h"

namespace rz::config::test {
namespace {

using Opt = std::optional<std::string>;

// Reads two digits per byte, so "0aff" gives the bytes 0x0A and 0xFF. The bound `i + 1` ignores an
// odd last digit. std::stoi throws when a pair holds no number, so a typo such as "zz" cannot turn
// into a zero byte.
std::string unhex(std::string_view hex) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  return out;
}

TEST(BackupKey, CreatedOnlyWhenMissingAndAllowed) {
  rz::test::MemoryCredentialStore store;
  EXPECT_EQ(backup_key(store, false).error(), BACKUP_KEY_MESSAGE);
  // The refusal must also leave no entry behind, or the next call would find one and take it for a
  // stored key.
  EXPECT_TRUE(store.entries.empty());

  const std::string key = backup_key(store, true).value();
  EXPECT_EQ(key.size(), 32u);
  EXPECT_EQ(store.entries.at(std::string(BACKUP_KEY_ENTRY)), key);
  // Once an entry exists the flag makes no difference: both calls return the stored key. A fresh
  // key here would leave earlier backups impossible to open.
  EXPECT_EQ(backup_key(store, true).value(), key);
  EXPECT_EQ(backup_key(store, false).value(), key);
}

TEST(BackupKey, AWrongSizedOrUnreadableEntryIsNeverReplaced) {
  // 31 and 33 sit on either side of the required 32 bytes, and 16 would be a valid key length for
  // AES-128. Size 0 is an entry that exists but is empty, which must not count as missing.
  for (std::size_t size : {0u, 16u, 31u, 33u}) {
    rz::test::MemoryCredentialStore store;
    store.entries[std::string(BACKUP_KEY_ENTRY)] = std::string(size, 'k');
    EXPECT_EQ(backup_key(store, true).error(), BACKUP_KEY_MESSAGE) << size;
    EXPECT_EQ(backup_key(store, false).error(), BACKUP_KEY_MESSAGE) << size;
    EXPECT_EQ(store.entries.at(std::string(BACKUP_KEY_ENTRY)), std::string(size, 'k'));
  }
  // A locked store is a failure, not a missing entry: no new key is made.
  rz::test::MemoryCredentialStore locked;
  locked.fail_with = "locked";
  EXPECT_EQ(backup_key(locked, true).error(), BACKUP_KEY_MESSAGE);
  locked.fail_with.reset();
  EXPECT_TRUE(locked.entries.empty());
}

TEST(BackupRecordText, CompactJsonAndItsRefusals) {
  // The first list holds the previous contents and the second the digests, both by file position;
  // nullopt stands for a file that does not exist.
  BackupRecord record{{Opt("{\"a\":\"值\"}\n\t"), std::nullopt}, {Opt("d1"), std::nullopt}};
  const std::string text = backup_record_text(record).value();
  EXPECT_EQ(text, "[[\"{\\\"a\\\":\\\"值\\\"}\\n\\t\",null],[\"d1\",null]]");
  EXPECT_EQ(parse_backup_record(text).value(), record);
  EXPECT_EQ(parse_backup_record("[[],[]]").value(), (BackupRecord{}));

  // A record is exactly two arrays whose items are strings or null, with nothing after them. Each
  // text breaks one part of that: the count, the outer type, an item type, nesting or trailing
  // text.
  for (const char* bad : {"", "[]", "[[]]", "[[],[],[]]", "{\"a\":[]}", "[[1],[null]]", "[[\"x\"],{}]",
                          "[[\"x\"],[true]]", "[[[\"x\"]],[null]]", "[[],[]] x"})
    EXPECT_EQ(parse_backup_record(bad).error(), BACKUP_INVALID_MESSAGE) << bad;
  // Text that is not UTF-8 cannot be written as a record.
  EXPECT_EQ(backup_record_text({{Opt("\xFF")}, {std::nullopt}}).error(), BACKUP_INVALID_MESSAGE);
}

TEST(BackupRecordText, WritesWhatTheJsonLibraryWrites) {
  // Every ASCII byte, a BOM, non-ASCII letters, an absent file and an empty one.
  std::string all;
  // The loop starts at 0, so the string contains a NUL byte; appending char by char keeps it,
  // where a C string literal would end there.
  for (int c = 0; c < 0x80; ++c) all += static_cast<char>(c);
  BackupRecord record{{Opt(all),
                       Opt("\xEF\xBB\xBF"
                           "值 é"),
                       std::nullopt, Opt("")},
                      {Opt("ab"), std::nullopt}};
  Json lists = Json::array();
  for (const Contents* list : {&record.previous, &record.digests}) {
    Json items = Json::array();
    for (const auto& item : *list) items.push_back(item ? Json(*item) : Json(nullptr));
    lists.push_back(items);
  }
  EXPECT_EQ(backup_record_text(record).value(), lists.dump(-1, ' ', false, Json::error_handler_t::strict));
  EXPECT_EQ(parse_backup_record(backup_record_text(record).value()).value(), record);
}

TEST(BackupCipher, OpensTheFileFormatOfAKnownVector) {
  // AES-256-GCM test case 16 of the GCM specification: the stem stands in as associated data.
  const std::string key = unhex("feffe9928665731c6d6a8f9467308308feffe9928665731c6d6a8f9467308308");
  const std::string aad = unhex("feedfacedeadbeeffeedfacedeadbeefabaddad2");
  // The file is Base64 over nonce, ciphertext and tag in that order: 12 + 60 + 16 = 88 bytes here.
  // Backups already on disk depend on this layout.
  const std::string file = base64_encode(
      unhex("cafebabefacedbaddecaf888") +
      unhex("522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa8cb08e48590dbb3da7b08b1056828838c5f61e"
            "6393ba7a0abcc9f662") +
      unhex("76fc6ece0f4e1768cddf8853bb2d551b"));
  EXPECT_EQ(to_hex(open_backup(key, aad, file).value()),
            "d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a721c3c0c95956809532fcf0e2449a6b525b16aedf5"
            "aa0de657ba637b39");
}

TEST(BackupCipher, SealsFreshAndRefusesAnythingAltered) {
  const std::string key(32, '\x07');
  const std::string stem = "v1-Claude-" + std::string(64, 'a');
  const std::string record = "[[\"secret sk-123\"],[null]]";
  const std::string sealed = seal_backup(key, stem, record).value();
  EXPECT_EQ(sealed.find_first_of("\r\n "), std::string::npos);
  // GCM adds no padding, so the size is exact: 12 bytes of nonce, 26 of record and 16 of tag make
  // 54.
  EXPECT_EQ(base64_decode(sealed)->size(), 12 + record.size() + 16);
  EXPECT_EQ(sealed.find("secret"), std::string::npos);
  EXPECT_EQ(open_backup(key, stem, sealed).value(), record);
  // Sealing the same input twice must differ because each call needs a new nonce; repeating one
  // under the same key breaks GCM.
  EXPECT_NE(seal_backup(key, stem, record).value(), sealed);

  std::string flipped = sealed;
  // The conditional makes sure the character really changes. Four characters carry three bytes, so
  // character 20 starts at byte 15, which is the fourth byte of ciphertext after the 12-byte
  // nonce.
  flipped[20] = flipped[20] == 'A' ? 'B' : 'A';
  const std::string other_key(32, '\x08');
  const std::string other_stem = "v1-Codex-" + std::string(64, 'a');
  struct Case {
    std::string key, stem, text;
    const char* why;
  };
  // All causes give the same message. 27 bytes is one short of the 28 that nonce and tag need, and
  // cutting four characters keeps the Base64 well formed, so that case gets as far as the tag
  // check.
  for (const Case& c :
       {Case{key, stem, flipped, "one changed character"},
        Case{key, stem, sealed.substr(0, sealed.size() - 4), "truncated"},
        Case{key, stem, sealed + "\n", "a trailing newline"},
        Case{key, stem, base64_encode(std::string(27, 'x')), "shorter than nonce and tag"},
        Case{key, stem, "not base64!", "not Base64"}, Case{key, other_stem, sealed, "another tool's stem"},
        Case{other_key, stem, sealed, "another key"}, Case{key.substr(0, 16), stem, sealed, "a short key"}})
    EXPECT_EQ(open_backup(c.key, c.stem, c.text).error(), BACKUP_INVALID_MESSAGE) << c.why;
  // An empty record still carries nonce and tag.
  EXPECT_EQ(open_backup(key, stem, seal_backup(key, stem, "").value()).value(), "");
}

// Starts from a tool with two files of which only the first exists, so a write has to both replace
// a file and create one.
class BackupWrite : public ConfigHome {
 protected:
  void SetUp() override {
    codex = paths(Tool::Codex);
    put(codex.files[0], "model = \"a\"\n");
  }
  // Dereferences the backup's contents, so call it only after a write has succeeded.
  BackupRecord stored_record() {
    return parse_backup_record(open_backup(key, codex.stem, *get(codex.backup)).value()).value();
  }
  ConfigPaths codex;
  const std::string key = std::string(32, '\x11');
  // Must match what SetUp puts on disk: the first file's text and no second file.
  const Contents previous = {Opt("model = \"a\"\n"), std::nullopt};
  const Contents next = {Opt("model = \"b\"\n"), Opt("{\"OPENAI_API_KEY\":\"sk-1\"}")};
};

TEST_F(BackupWrite, WritesTheBackupFirstThenTheFiles) {
  ASSERT_TRUE(write_with_backup(disk, codex, previous, next, key));
  // The backup has to be in place before the first file changes; otherwise an interruption between
  // the steps would lose the old contents.
  EXPECT_EQ(disk.log, (std::vector<std::string>{"replace " + platform::utf8_from_path(codex.backup),
                                                "replace " + platform::utf8_from_path(codex.files[0]),
                                                "replace " + platform::utf8_from_path(codex.files[1])}));
  EXPECT_EQ(get(codex.files[0]), next[0]);
  EXPECT_EQ(get(codex.files[1]), next[1]);
  expect_owner_only(codex.backup);
  expect_owner_only(codex.backup.parent_path());
  // The contents are those from before the write, but the digests are those of the new files.
  EXPECT_EQ(stored_record(), (BackupRecord{previous, {sha256_hex(next[0]), sha256_hex(next[1])}}));
  EXPECT_EQ(get(codex.backup)->find("sk-1"), std::string::npos);

  // The next write replaces the backup with the state in between.
  const Contents third = {Opt("model = \"c\"\n"), next[1]};
  ASSERT_TRUE(write_with_backup(disk, codex, next, third, key));
  EXPECT_EQ(stored_record().previous, next);
}

TEST_F(BackupWrite, AFailureAtAnyStepLeavesEverythingAsBefore) {
  ASSERT_TRUE(write_with_backup(disk, codex, previous, next, key));
  const std::string old_backup = *get(codex.backup);
  const Contents third = {Opt("model = \"c\"\n"), Opt("{}")};
  // The index picks the write that fails: 0 is the backup, 1 the first file, 2 the second. At 2
  // the backup and the first file have already been replaced, so both must be put back.
  for (int failing = 0; failing < 3; ++failing) {
    SCOPED_TRACE(failing);
    // The count goes on across calls, so it is reset for the index to refer to this write.
    disk.writes = 0;
    disk.fail_write = failing;
    EXPECT_EQ(write_with_backup(disk, codex, next, third, key).error(), WRITE_MESSAGE);
    EXPECT_EQ(get(codex.backup), Opt(old_backup));
    EXPECT_EQ(get(codex.files[0]), next[0]);
    EXPECT_EQ(get(codex.files[1]), next[1]);
  }
  // With no backup before, a failed plan removes the new one again.
  fs::remove(codex.backup);
  disk.writes = 0;
  disk.fail_write = 2;
  EXPECT_EQ(write_with_backup(disk, codex, next, third, key).error(), WRITE_MESSAGE);
  EXPECT_FALSE(get(codex.backup));
}

TEST_F(BackupWrite, AnUnsafeBackupPathOrUnequalListsWriteNothing) {
  // A directory at the backup path is refused before anything is written.
  fs::create_directories(codex.backup);
  EXPECT_EQ(write_with_backup(disk, codex, previous, next, key).error(), NOT_REGULAR_MESSAGE);
  fs::remove(codex.backup);
  // One previous content against two files cannot be paired up, so the lists are rejected.
  EXPECT_EQ(write_with_backup(disk, codex, {previous[0]}, next, key).error(), BACKUP_INVALID_MESSAGE);
  EXPECT_EQ(disk.writes, 0);
  EXPECT_EQ(get(codex.files[0]), previous[0]);
}

}  // namespace
}  // namespace rz::config::test
