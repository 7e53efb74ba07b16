#include <gtest/gtest.h>

#include "config/storage/files.h"
#include "platform/system_info.h"
#include "storage_support.h"

namespace rz::config::test {
namespace {

using Opt = std::optional<std::string>;

class StorageFiles : public ConfigHome {
 protected:
  fs::path a() { return home.path() / "cfg" / "a.json"; }
  fs::path b() { return home.path() / "cfg" / "b.json"; }
  fs::path c() { return home.path() / "cfg" / "c.json"; }
};

TEST_F(StorageFiles, ReadsTextAndAbsence) {
  EXPECT_EQ(read_config_file(disk, a()).value(), std::nullopt);
  EXPECT_EQ(read_config_file(disk, home.path() / "no" / "such" / "x.json").value(), std::nullopt);
  // A regular file where a folder should be also reads as absent.
  put(a(), "{}");
  EXPECT_EQ(read_config_file(disk, a() / "inner.json").value(), std::nullopt);
  put(a(), "\xEF\xBB\xBF{\"k\":\"值\"}");
  EXPECT_EQ(read_config_file(disk, a()).value(), Opt("\xEF\xBB\xBF{\"k\":\"值\"}"));
  put(b(), "");
  EXPECT_EQ(read_config_file(disk, b()).value(), Opt(""));
  EXPECT_EQ(read_tool_files(disk, {a(), c(), b()}).value(), (Contents{Opt("\xEF\xBB\xBF{\"k\":\"值\"}"), {}, Opt("")}));
}

TEST_F(StorageFiles, RefusesWhatIsNotARegularUtf8File) {
  fs::create_directories(home.path() / "cfg");
  put(b(), "{}");
  // What this system can make: a folder everywhere; links, a FIFO and a socket on Linux (wine
  // makes no link); a device on Windows.
  std::vector<std::pair<std::string, fs::path>> refused{{"dir", home.path() / "cfg" / "dir"}};
  fs::create_directory(refused.back().second);
  if (rz::test::make_link(b(), home.path() / "cfg" / "link")) {
    refused.emplace_back("link", home.path() / "cfg" / "link");
    ASSERT_TRUE(rz::test::make_link(home.path() / "missing", home.path() / "cfg" / "dangling"));
    refused.emplace_back("dangling", home.path() / "cfg" / "dangling");
  }
  if (rz::test::make_special_file(home.path() / "cfg" / "fifo"))
    refused.emplace_back("fifo", home.path() / "cfg" / "fifo");
  if (rz::test::make_socket_file(home.path() / "cfg" / "sock"))
    refused.emplace_back("sock", home.path() / "cfg" / "sock");
  if (platform::os_name() == "windows") refused.emplace_back("device", fs::path(L"\\\\.\\NUL"));
  put(a(), "{\"k\":\"\xC3\x28\"}");

  for (const auto& [name, path] : refused) {
    EXPECT_EQ(read_config_file(disk, path).error(), NOT_REGULAR_MESSAGE) << name;
    // The replace reads first, so it refuses the same way and writes nothing.
    EXPECT_EQ(replace_file_checked(disk, path, std::nullopt, Opt("x")).error(), NOT_REGULAR_MESSAGE) << name;
  }
  for (const auto& [name, path] : refused) {
    EXPECT_TRUE(name != "link" || fs::is_symlink(path)) << name;
  }
  EXPECT_EQ(get(b()), Opt("{}"));

  EXPECT_EQ(read_config_file(disk, a()).error(), READ_MESSAGE);
  EXPECT_EQ(replace_file_checked(disk, a(), Opt("{\"k\":\"\xC3\x28\"}"), Opt("{}")).error(), READ_MESSAGE);
  disk.fail_reads = true;
  EXPECT_EQ(read_config_file(disk, b()).error(), READ_MESSAGE);
  EXPECT_EQ(read_tool_files(disk, {c(), b()}).error(), READ_MESSAGE);
}

TEST_F(StorageFiles, ReplaceComparesWithWhatWasRead) {
  put(a(), "old");
  struct Case {
    Opt expected;
    const char* why;
  };
  for (const Case& c : {Case{std::nullopt, "exists where none was expected"}, Case{Opt("other"), "different bytes"},
                        Case{Opt("ol"), "a prefix"}}) {
    EXPECT_EQ(replace_file_checked(disk, a(), c.expected, Opt("new")).error(), CHANGED_MESSAGE) << c.why;
    EXPECT_EQ(replace_file_checked(disk, a(), c.expected, std::nullopt).error(), CHANGED_MESSAGE) << c.why;
  }
  EXPECT_EQ(replace_file_checked(disk, b(), Opt(""), Opt("new")).error(), CHANGED_MESSAGE);
  EXPECT_EQ(get(a()), Opt("old"));
  EXPECT_FALSE(get(b()));
  EXPECT_EQ(disk.writes, 0);
}

// Another program changes (or creates) the file while the new content is being written: the
// look just before the rename catches it, and its bytes stay.
TEST_F(StorageFiles, ReplaceLooksAgainJustBeforeTheRename) {
  struct Case {
    const char* what;
    Opt before;  // the file as read
  };
  for (const Case& c : {Case{"replace", Opt("a0")}, Case{"create", std::nullopt}}) {
    SCOPED_TRACE(c.what);
    fs::remove(a());
    if (c.before) put(a(), *c.before);
    disk.after_temporary_write = [this](const fs::path&) { put(a(), "edited"); };
    EXPECT_EQ(replace_file_checked(disk, a(), c.before, Opt("a1")).error(), CHANGED_MESSAGE);
    disk.after_temporary_write = nullptr;
    EXPECT_EQ(get(a()), Opt("edited"));
    for (const auto& entry : fs::directory_iterator(home.path() / "cfg")) {
      EXPECT_EQ(entry.path(), a()) << "left behind";
    }
  }
}

// The user made the file read-only on purpose: it is neither replaced nor removed.
TEST_F(StorageFiles, ReadOnlyFilesAreRefused) {
  put(a(), "a0");
  rz::test::make_read_only(a());
  EXPECT_EQ(replace_file_checked(disk, a(), Opt("a0"), Opt("a1")).error(), WRITE_MESSAGE);
  EXPECT_EQ(replace_file_checked(disk, a(), Opt("a0"), std::nullopt).error(), WRITE_MESSAGE);
  EXPECT_EQ(get(a()), Opt("a0"));
  EXPECT_EQ((disk.real.stat(a()).value()->mode & 0200), 0u);
  for (const auto& entry : fs::directory_iterator(home.path() / "cfg")) EXPECT_EQ(entry.path(), a()) << "left behind";
}

// Folders made for a write that then fails are taken away again, also when a later step of a
// plan fails and an earlier new file is undone.
TEST_F(StorageFiles, AFailedWriteLeavesNoFolderBehind) {
  const fs::path deep = home.path() / "new" / "x" / "y.json";
  disk.fail_write = disk.writes;
  EXPECT_EQ(replace_file_checked(disk, deep, std::nullopt, Opt("y")).error(), WRITE_MESSAGE);
  EXPECT_FALSE(fs::exists(home.path() / "new"));

  const fs::path backup = home.path() / "data" / "backups" / "b.enc";
  put(a(), "changed by someone");
  std::vector<WritePlanEntry> plan = {{backup, std::nullopt, Opt("B")}, {a(), Opt("a0"), Opt("a1")}};
  EXPECT_EQ(apply_write_plan(disk, plan).error(), CHANGED_MESSAGE);
  EXPECT_FALSE(fs::exists(home.path() / "data"));
  // A folder that existed before stays, and so does one that holds something else.
  fs::create_directories(home.path() / "data" / "backups");
  EXPECT_EQ(apply_write_plan(disk, plan).error(), CHANGED_MESSAGE);
  EXPECT_TRUE(fs::is_directory(home.path() / "data" / "backups"));
  EXPECT_FALSE(fs::exists(backup));
}

TEST_F(StorageFiles, ReplaceWritesOwnerOnlyRemovesAndSkipsNoChange) {
  // Into folders that do not exist yet.
  const fs::path deep = home.path() / "x" / "y" / "z.json";
  ASSERT_TRUE(replace_file_checked(disk, deep, std::nullopt, Opt("新")));
  EXPECT_EQ(get(deep), Opt("新"));
  expect_owner_only(deep);

  // An existing file with a loose access ends up owner-only too.
  put(a(), "old");
  rz::test::make_loose(a());
  ASSERT_TRUE(replace_file_checked(disk, a(), Opt("old"), Opt("new")));
  EXPECT_EQ(get(a()), Opt("new"));
  expect_owner_only(a());

  // No change: not even the access is touched.
  rz::test::make_loose(a());
  const int writes = disk.writes;
  ASSERT_TRUE(replace_file_checked(disk, a(), Opt("new"), Opt("new")));
  ASSERT_TRUE(replace_file_checked(disk, b(), std::nullopt, std::nullopt));
  EXPECT_EQ(disk.writes, writes);
  if (auto owner_only = rz::test::is_owner_only(a())) {
    EXPECT_FALSE(*owner_only);
  }

  ASSERT_TRUE(replace_file_checked(disk, a(), Opt("new"), std::nullopt));
  EXPECT_FALSE(get(a()));
  EXPECT_TRUE(fs::is_directory(home.path() / "cfg"));
  for (const auto& entry : fs::directory_iterator(home.path() / "cfg"))
    ADD_FAILURE() << "left behind: " << entry.path();

  disk.fail_write = disk.writes;
  EXPECT_EQ(replace_file_checked(disk, deep, Opt("新"), Opt("x")).error(), WRITE_MESSAGE);
  disk.fail_write = disk.writes;
  EXPECT_EQ(replace_file_checked(disk, deep, Opt("新"), std::nullopt).error(), WRITE_MESSAGE);
  EXPECT_EQ(get(deep), Opt("新"));
  // A path without a folder part.
  EXPECT_EQ(replace_file_checked(disk, "relative-name.json", std::nullopt, Opt("x")).error(), WRITE_MESSAGE);
}

// Three steps: change a, create b, remove c.
class StoragePlan : public StorageFiles {
 protected:
  void SetUp() override {
    put(a(), "a0");
    put(c(), "c0");
    plan = {{a(), Opt("a0"), Opt("a1")}, {b(), std::nullopt, Opt("b1")}, {c(), Opt("c0"), std::nullopt}};
  }
  void expect_before() {
    EXPECT_EQ(get(a()), Opt("a0"));
    EXPECT_EQ(get(b()), std::nullopt);
    EXPECT_EQ(get(c()), Opt("c0"));
  }
  std::vector<WritePlanEntry> plan;
};

TEST_F(StoragePlan, RunsEveryStep) {
  ASSERT_TRUE(apply_write_plan(disk, plan));
  EXPECT_EQ(get(a()), Opt("a1"));
  EXPECT_EQ(get(b()), Opt("b1"));
  EXPECT_EQ(get(c()), std::nullopt);
  EXPECT_TRUE(apply_write_plan(disk, {}));
}

TEST_F(StoragePlan, AFailedStepUndoesTheFinishedOnesInReverse) {
  for (int failing = 0; failing < 3; ++failing) {
    SCOPED_TRACE(failing);
    disk.writes = 0;
    disk.log.clear();
    disk.fail_write = failing;
    EXPECT_EQ(apply_write_plan(disk, plan).error(), WRITE_MESSAGE);
    expect_before();
    // The failed step itself is not undone; the others are, last first.
    std::vector<std::string> expected;
    const char* forward[] = {"replace ", "replace ", "remove "};
    const char* backward[] = {"replace ", "remove ", "replace "};
    fs::path paths[] = {a(), b(), c()};
    for (int i = 0; i <= failing; ++i) expected.push_back(forward[i] + platform::utf8_from_path(paths[i]));
    for (int i = failing - 1; i >= 0; --i) expected.push_back(backward[i] + platform::utf8_from_path(paths[i]));
    EXPECT_EQ(disk.log, expected);
  }
}

TEST_F(StoragePlan, AChangedFileStopsThePlanWithItsMessage) {
  put(c(), "someone else");
  EXPECT_EQ(apply_write_plan(disk, plan).error(), CHANGED_MESSAGE);
  EXPECT_EQ(get(a()), Opt("a0"));
  EXPECT_EQ(get(b()), std::nullopt);
  EXPECT_EQ(get(c()), Opt("someone else"));
}

TEST_F(StoragePlan, AnIncompleteUndoStopsThereAndSaysSo) {
  // The third step fails; while undoing, another program has changed b, so the undo stops
  // before reaching a.
  disk.fail_write = 2;
  disk.before_write = [this](int number, const fs::path&) {
    if (number == 2) put(b(), "edited");
  };
  EXPECT_EQ(apply_write_plan(disk, plan).error(), ROLLBACK_MESSAGE);
  EXPECT_EQ(get(a()), Opt("a1"));
  EXPECT_EQ(get(b()), Opt("edited"));
  EXPECT_EQ(get(c()), Opt("c0"));

  // An undo write that fails is incomplete too.
  put(a(), "a0");
  fs::remove(b());
  disk.writes = 0;
  disk.before_write = nullptr;
  disk.fail_write = 2;
  std::vector<WritePlanEntry> two = {plan[0], plan[1], {c(), Opt("c0"), Opt("c1")}};
  disk.before_write = [this](int number, const fs::path&) {
    if (number == 3) disk.fail_write = 3;  // the first undo (of b) fails as well
  };
  EXPECT_EQ(apply_write_plan(disk, two).error(), ROLLBACK_MESSAGE);
  EXPECT_EQ(get(a()), Opt("a1"));
  EXPECT_EQ(get(b()), Opt("b1"));
}

TEST(StorageDigest, HexOfBytesNoneOfNone) {
  EXPECT_EQ(sha256_hex(std::optional<std::string>()), std::nullopt);
  EXPECT_EQ(sha256_hex(Opt("")), Opt("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
  EXPECT_EQ(sha256_hex(Opt("abc")), Opt("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
}

}  // namespace
}  // namespace rz::config::test
