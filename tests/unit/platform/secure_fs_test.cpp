/*
 * Runs PosixSecureFs against real files in a temporary folder and checks the outcome through
 * lstat, folder listings and direct reads, so that the class under test does not vouch for itself.
 * Answers come in layers: a false result carries an error with a kind, while reading, stat and
 * file versions hold an optional inside a true result, empty when nothing stands at the path. The
 * fixture fixes the umask, which makes exact modes predictable, and builds the entries that are
 * not regular files for the refusal tests. FileSizeLimit makes a write fail midway. Both change
 * state of the whole process and put it back when they are destroyed.
 */
#include "platform/linux/secure_fs.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <thread>

#include "support/run.h"
#include "support/temp_dir.h"

namespace rz::platform {
namespace {

namespace fs = std::filesystem;

// Uses lstat, so a link would answer for itself and not for its target. The mask drops the file
// type and keeps the permission, setuid, setgid and sticky bits: a regular file with st_mode
// 0100600 gives 0600. If lstat fails, the failure is recorded and the zeroed struct gives 0.
std::uint32_t mode_of(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

// The iterator's order is unspecified, hence the sort before a comparison with a fixed list. It
// lists dot files too, so a forgotten temporary file shows up whatever its name. It does not
// descend into folders.
std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// GoogleTest builds a new fixture for each test, so each one has its own TempDir and can reuse the
// same file names.
class SecureFsTest : public testing::Test {
 protected:
  // umask() returns the mask it replaces, so one call both sets and saves it. With 022, a file
  // asked for with 0666 gets 0644 and a folder asked for with 0777 gets 0755, the numbers the
  // Default mode tests expect.
  SecureFsTest() : old_umask_(::umask(022)) {}
  ~SecureFsTest() override { ::umask(old_umask_); }

  // A FIFO, a socket, a folder, a link to a file and a dangling link.
  std::vector<fs::path> make_non_regular() {
    // Call this once per test: a second mkfifo on the same name would fail. It also leaves
    // target.txt, a regular file of six bytes, which is not in the returned list; tests read it to
    // see whether something wrote through the link.
    std::vector<fs::path> paths;
    fs::path fifo = dir() / "fifo";
    EXPECT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    paths.push_back(fifo);

    fs::path sock = dir() / "sock";
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    // The zeroed struct together with the copy length of one less than the field keeps sun_path
    // terminated.
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, sock.c_str(), sizeof addr.sun_path - 1);
    // bind() creates the entry in the file system, and closing the descriptor does not remove it.
    // The name stays behind as a socket that nobody listens on.
    EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0) << sock;
    ::close(fd);
    paths.push_back(sock);

    fs::create_directory(dir() / "folder");
    paths.push_back(dir() / "folder");
    temp_.write("target.txt", "target");
    fs::create_symlink(dir() / "target.txt", dir() / "link");
    paths.push_back(dir() / "link");
    // "nowhere" is never created. If it exists after an operation, the operation followed this
    // link.
    fs::create_symlink(dir() / "nowhere", dir() / "dangling");
    paths.push_back(dir() / "dangling");
    return paths;
  }

  const fs::path& dir() const { return temp_.path(); }

  test::TempDir temp_;
  PosixSecureFs fs_;
  mode_t old_umask_;
};

// Lowers the process's file size limit for its lifetime, so that a write beyond it fails (with
// SIGXFSZ ignored, as EFBIG) instead of succeeding.
struct FileSizeLimit {
  // SIGXFSZ has to be ignored before the limit drops, because its default action ends the process.
  explicit FileSizeLimit(rlim_t bytes) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignore, &previous_signal);
    ::getrlimit(RLIMIT_FSIZE, &previous_limit);
    // Only the soft limit is lowered. The hard limit is copied unchanged, since a process without
    // privileges may raise the soft limit again only as far as the hard one.
    rlimit small = previous_limit;
    small.rlim_cur = bytes;
    set = ::setrlimit(RLIMIT_FSIZE, &small) == 0;
  }
  // Undone in reverse order: the limit goes back up before the signal gets its old handling again.
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &previous_limit);
    ::sigaction(SIGXFSZ, &previous_signal, nullptr);
  }
  // A copy would restore the limit and the signal when it is destroyed, while the first object
  // still counts on them.
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  // Tests assert this first. Without the lowered limit the write would succeed and the test would
  // say nothing about failures.
  bool set = false;
  struct sigaction previous_signal {};
  rlimit previous_limit{};
};

TEST_F(SecureFsTest, ReadsRegularFilesAndTellsMissingApart) {
  // The explicit length of 4 keeps the bytes after the NUL; built from the pointer alone, the
  // string would end after "{". The content is also not valid UTF-8, so it must come back as plain
  // bytes.
  temp_.write("a.json", std::string("{\0\xff}", 4));
  auto content = fs_.read_file(dir() / "a.json");
  ASSERT_TRUE(content);
  EXPECT_EQ(*content, std::optional<std::string>(std::string("{\0\xff}", 4)));
  temp_.write("empty", "");
  // An empty file gives an optional that holds an empty string, which differs from the empty
  // optional of a missing file.
  EXPECT_EQ(fs_.read_file(dir() / "empty").value(), std::optional<std::string>(""));
  // Three ways to be missing: no such name, no such parent folder, and a parent that is a file.
  // The system reports the last one with a different error (ENOTDIR, not ENOENT), yet all three
  // must count as missing and not as failures.
  for (const char* missing : {"none", "no/such/folder/x", "a.json/below-a-file"}) {
    auto r = fs_.read_file(dir() / missing);
    ASSERT_TRUE(r) << missing;
    EXPECT_FALSE(*r) << missing;
    auto s = fs_.stat(dir() / missing);
    ASSERT_TRUE(s) << missing;
    EXPECT_FALSE(*s) << missing;
  }
}

TEST_F(SecureFsTest, StatDoesNotFollowLinks) {
  make_non_regular();
  ::chmod((dir() / "target.txt").c_str(), 0640);
  const std::pair<const char*, EntryKind> cases[] = {
      {"target.txt", EntryKind::Regular}, {"folder", EntryKind::Directory}, {"link", EntryKind::Link},
      {"dangling", EntryKind::Link},      {"fifo", EntryKind::Special},     {"sock", EntryKind::Special},
  };
  for (auto [name, kind] : cases) {
    auto info = fs_.stat(dir() / name);
    // The first test is for an error, the second for an entry that is missing.
    ASSERT_TRUE(info && *info) << name;
    EXPECT_EQ((*info)->kind, kind) << name;
  }
  auto file = fs_.stat(dir() / "target.txt").value();
  // The mode comes without the file type bits, and the size is that of the text "target".
  EXPECT_EQ(file->mode, 0640u);
  EXPECT_EQ(file->size, 6u);
}

// Opening a FIFO for reading normally waits for a writer, and none exists here. An implementation
// that opens it that way would hang this test instead of failing it.
TEST_F(SecureFsTest, RefusesEverythingButRegularFilesWithoutBlocking) {
  for (const auto& path : make_non_regular()) {
    auto read = fs_.read_file(path);
    ASSERT_FALSE(read) << path;
    EXPECT_EQ(read.error().kind, FsErrorKind::NotRegular) << path;
    // The link is refused as well, although a regular file stands behind it: what counts is the
    // entry itself.
    auto replaced = fs_.replace_file(path, "new", FileMode::OwnerOnly);
    ASSERT_FALSE(replaced) << path;
    EXPECT_EQ(replaced.error().kind, FsErrorKind::NotRegular) << path;
  }
  // Nothing was replaced and no temporary file is left.
  EXPECT_EQ(temp_.read("target.txt"), "target");
  EXPECT_TRUE(fs::is_symlink(dir() / "link"));
  EXPECT_EQ(fs::status(dir() / "fifo").type(), fs::file_type::fifo);
  EXPECT_EQ(names_in(dir()), (std::vector<std::string>{"dangling", "fifo", "folder", "link", "sock", "target.txt"}));
}

TEST_F(SecureFsTest, ReplaceCreatesOwnerOnlyFilesAndFolders) {
  // Neither "a" nor "b" exists yet. replace_file creates the missing parents, and OwnerOnly
  // governs them too: 0700 for the folders, 0600 for the file.
  const fs::path target = dir() / "a" / "b" / "settings.json";
  ASSERT_TRUE(fs_.replace_file(target, "{}", FileMode::OwnerOnly));
  EXPECT_EQ(temp_.read("a/b/settings.json"), "{}");
  EXPECT_EQ(mode_of(target), 0600u);
  EXPECT_EQ(mode_of(dir() / "a"), 0700u);
  EXPECT_EQ(mode_of(dir() / "a" / "b"), 0700u);
  // Replacing an existing file gives it the new mode, and leaves nothing else behind.
  temp_.write("open.json", "old");
  ::chmod((dir() / "open.json").c_str(), 0644);
  ASSERT_TRUE(fs_.replace_file(dir() / "open.json", "new", FileMode::OwnerOnly));
  EXPECT_EQ(temp_.read("open.json"), "new");
  EXPECT_EQ(mode_of(dir() / "open.json"), 0600u);
  EXPECT_EQ(names_in(dir()), (std::vector<std::string>{"a", "open.json"}));
  EXPECT_EQ(names_in(dir() / "a" / "b"), (std::vector<std::string>{"settings.json"}));
}

TEST_F(SecureFsTest, DefaultModeFollowsTheUmask) {
  ASSERT_TRUE(fs_.replace_file(dir() / "x" / "plain.txt", "text", FileMode::Default));
  EXPECT_EQ(mode_of(dir() / "x" / "plain.txt"), 0644u);
  EXPECT_EQ(mode_of(dir() / "x"), 0755u);
  // The mode applies to every folder created on the way, not just the last one.
  ASSERT_TRUE(fs_.create_directories(dir() / "p" / "q", FileMode::OwnerOnly));
  EXPECT_EQ(mode_of(dir() / "p"), 0700u);
  EXPECT_EQ(mode_of(dir() / "p" / "q"), 0700u);
  ASSERT_TRUE(fs_.create_directories(dir() / "p" / "q", FileMode::Default));  // existing: fine
  // A regular file in the middle of the path cannot become a folder, so this is an error, unlike
  // an existing folder.
  temp_.write("file", "");
  EXPECT_FALSE(fs_.create_directories(dir() / "file" / "sub", FileMode::Default));
}

TEST_F(SecureFsTest, ReplacesFilesWithTheLongestNames) {
  // 255 bytes is the usual limit for one name on Linux file systems. A temporary name made by
  // adding even one character to the target's name would be too long, so it must not grow with
  // that name.
  const std::string name(255, 'n');
  ASSERT_TRUE(fs_.replace_file(dir() / name, "long", FileMode::OwnerOnly));
  EXPECT_EQ(temp_.read(name), "long");
  EXPECT_EQ(names_in(dir()), std::vector<std::string>{name});
}

// Renaming over a file needs write permission on the folder and not on the file. Opening the old
// file for writing would fail here for an ordinary user.
TEST_F(SecureFsTest, ReplacesAReadOnlyFile) {
  temp_.write("ro.txt", "old");
  ::chmod((dir() / "ro.txt").c_str(), 0444);
  ASSERT_TRUE(fs_.replace_file(dir() / "ro.txt", "new", FileMode::Default));
  EXPECT_EQ(temp_.read("ro.txt"), "new");
}

TEST_F(SecureFsTest, FailedWriteLeavesTargetAndNoTemporaryFile) {
  temp_.write("keep.txt", "old content");
  // A file size limit makes the write itself fail.
  FsResult<void> result;
  {
    // The text has 25 bytes and the limit is 4, so the system can take at most the first four
    // before it reports an error. A short write must therefore not pass for success. The block
    // ends the limit before the checks below, and its destructor also runs if the assertion
    // returns early.
    FileSizeLimit limit(4);
    ASSERT_TRUE(limit.set);
    result = fs_.replace_file(dir() / "keep.txt", "much more than four bytes", FileMode::OwnerOnly);
  }
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, FsErrorKind::Io);
  EXPECT_EQ(temp_.read("keep.txt"), "old content");
  EXPECT_EQ(names_in(dir()), (std::vector<std::string>{"keep.txt"}));
}

TEST_F(SecureFsTest, RemovesFilesAndLinksButNeverFolders) {
  make_non_regular();
  ASSERT_TRUE(fs_.remove_file(dir() / "link"));
  // symlink_status looks at the link itself; a plain exists() would follow it and answer for the
  // target.
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir() / "link")));
  EXPECT_EQ(temp_.read("target.txt"), "target");  // the link's target stays
  ASSERT_TRUE(fs_.remove_file(dir() / "target.txt"));
  EXPECT_FALSE(fs::exists(dir() / "target.txt"));
  EXPECT_TRUE(fs_.remove_file(dir() / "target.txt"));  // already gone
  auto folder = fs_.remove_file(dir() / "folder");
  ASSERT_FALSE(folder);
  EXPECT_EQ(folder.error().kind, FsErrorKind::NotRegular);
  EXPECT_TRUE(fs::is_directory(dir() / "folder"));
  // A special file is refused too: of the entries tried here, only regular files and links can be
  // removed.
  EXPECT_FALSE(fs_.remove_file(dir() / "fifo"));
}

TEST_F(SecureFsTest, MoveNeverReplaces) {
  temp_.write("from.txt", "from");
  temp_.write("to.txt", "to");
  auto refused = fs_.move_no_replace(dir() / "from.txt", dir() / "to.txt");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, FsErrorKind::Exists);
  EXPECT_EQ(temp_.read("from.txt"), "from");
  EXPECT_EQ(temp_.read("to.txt"), "to");
  // An empty folder counts as taken as well, with the same answer as for a file.
  fs::create_directory(dir() / "empty-folder");
  EXPECT_EQ(fs_.move_no_replace(dir() / "from.txt", dir() / "empty-folder").error().kind, FsErrorKind::Exists);

  ASSERT_TRUE(fs_.move_no_replace(dir() / "from.txt", dir() / "moved.txt"));
  EXPECT_EQ(temp_.read("moved.txt"), "from");
  EXPECT_FALSE(fs::exists(dir() / "from.txt"));
  // A folder moves as a whole with its content, which move_replace would refuse.
  temp_.write("tree/inner.txt", "inner");
  ASSERT_TRUE(fs_.move_no_replace(dir() / "tree", dir() / "tree2"));
  EXPECT_EQ(temp_.read("tree2/inner.txt"), "inner");
  // A missing source is an Io error here, whereas removing a missing file succeeds.
  auto missing = fs_.move_no_replace(dir() / "none", dir() / "other");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind, FsErrorKind::Io);
}

TEST_F(SecureFsTest, MoveReplaceRenamesOntoRegularFilesOnly) {
  temp_.write("new.txt", "new");
  ::chmod((dir() / "new.txt").c_str(), 0640);
  temp_.write("old.txt", "old");
  ASSERT_TRUE(fs_.move_replace(dir() / "new.txt", dir() / "old.txt"));
  EXPECT_EQ(temp_.read("old.txt"), "new");
  EXPECT_EQ(mode_of(dir() / "old.txt"), 0640u);  // the moved file's own mode
  EXPECT_FALSE(fs::exists(dir() / "new.txt"));
  temp_.write("new.txt", "again");
  ASSERT_TRUE(fs_.move_replace(dir() / "new.txt", dir() / "fresh.txt"));  // nothing there yet
  EXPECT_EQ(temp_.read("fresh.txt"), "again");
  fs::remove(dir() / "old.txt");
  fs::remove(dir() / "fresh.txt");

  // A link, folder or special file at the target: refused, and both sides stay as they were.
  const auto targets = make_non_regular();
  // Written once for the whole loop: each refusal must leave it in place for the next round.
  temp_.write("from.txt", "from");
  for (const auto& target : targets) {
    auto refused = fs_.move_replace(dir() / "from.txt", target);
    ASSERT_FALSE(refused) << target;
    EXPECT_EQ(refused.error().kind, FsErrorKind::NotRegular) << target;
    EXPECT_EQ(temp_.read("from.txt"), "from") << target;
  }
  EXPECT_EQ(temp_.read("target.txt"), "target");
  EXPECT_TRUE(fs::is_symlink(dir() / "link"));
  EXPECT_TRUE(fs::is_symlink(dir() / "dangling"));
  // The move did not go through the dangling link, or its target would exist now.
  EXPECT_FALSE(fs::exists(dir() / "nowhere"));
  EXPECT_EQ(fs::status(dir() / "fifo").type(), fs::file_type::fifo);
  EXPECT_EQ(fs::status(dir() / "sock").type(), fs::file_type::socket);
  EXPECT_TRUE(fs::is_directory(dir() / "folder"));

  // Only a regular file is moved.
  for (const auto& source : targets) {
    // The target is a regular file and would be accepted, so the refusal can only come from the
    // kind of the source.
    auto refused = fs_.move_replace(source, dir() / "target.txt");
    ASSERT_FALSE(refused) << source;
    EXPECT_EQ(refused.error().kind, FsErrorKind::NotRegular) << source;
  }
  EXPECT_EQ(temp_.read("target.txt"), "target");
  auto missing = fs_.move_replace(dir() / "none", dir() / "target.txt");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind, FsErrorKind::Io);
  EXPECT_EQ(temp_.read("target.txt"), "target");
}

TEST_F(SecureFsTest, WriteNewFileCreatesExclusivelyWithItsMode) {
  ASSERT_TRUE(fs_.write_new_file(dir() / "owner.txt", "secret", FileMode::OwnerOnly));
  EXPECT_EQ(temp_.read("owner.txt"), "secret");
  EXPECT_EQ(mode_of(dir() / "owner.txt"), 0600u);
  ASSERT_TRUE(fs_.write_new_file(dir() / "plain.txt", "", FileMode::Default));
  EXPECT_EQ(temp_.read("plain.txt"), "");
  EXPECT_EQ(mode_of(dir() / "plain.txt"), 0644u);

  // Whatever stands at the path, it is neither reused nor followed.
  auto taken = make_non_regular();
  // With the regular file added, six paths are tried. All of them answer Exists and not
  // NotRegular, since creation depends only on whether the name is free. That includes the
  // dangling link, although a plain exists() calls it absent.
  taken.push_back(dir() / "owner.txt");
  for (const auto& path : taken) {
    auto refused = fs_.write_new_file(path, "new", FileMode::Default);
    ASSERT_FALSE(refused) << path;
    EXPECT_EQ(refused.error().kind, FsErrorKind::Exists) << path;
  }
  EXPECT_EQ(temp_.read("owner.txt"), "secret");
  EXPECT_EQ(temp_.read("target.txt"), "target");
  EXPECT_FALSE(fs::exists(dir() / "nowhere"));

  // Unlike replace_file, this call does not create missing parent folders.
  auto no_folder = fs_.write_new_file(dir() / "no" / "such.txt", "x", FileMode::Default);
  ASSERT_FALSE(no_folder);
  EXPECT_EQ(no_folder.error().kind, FsErrorKind::Io);
}

TEST_F(SecureFsTest, FailedWriteOfANewFileLeavesNothing) {
  FsResult<void> result;
  {
    FileSizeLimit limit(4);
    ASSERT_TRUE(limit.set);
    result = fs_.write_new_file(dir() / "big.txt", "much more than four bytes", FileMode::Default);
  }
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, FsErrorKind::Io);
  // An empty listing rules out both a partly written big.txt and a leftover temporary file.
  EXPECT_EQ(names_in(dir()), std::vector<std::string>{});
}

// The lock file excludes every other holder, in this process or another, waits for the given
// time and then answers Busy; it never follows a link.
TEST_F(SecureFsTest, LockFilesExcludeOtherHoldersAndProcesses) {
  // The two parent folders are missing, so lock_file has to create them, with 0700, and the lock
  // file with 0600.
  const fs::path file = dir() / "data" / "app" / "x.lock";
  auto held = fs_.lock_file(file, std::chrono::milliseconds(0));
  ASSERT_TRUE(held) << held.error().detail;
  struct stat st {};
  ASSERT_EQ(::lstat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  ASSERT_EQ(::lstat(file.parent_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);

  // The same process asks again and must still be refused. Classic fcntl record locks belong to
  // the process and would let it through, so the lock has to be tied to the open file.
  auto second = fs_.lock_file(file, std::chrono::milliseconds(60));
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error().kind, FsErrorKind::Busy);
  // With -n, flock does not wait: it exits with 1 if the lock is held, otherwise it runs "true"
  // and exits with 0. This shows that the lock is visible to other programs that use flock.
  EXPECT_EQ(test::run("/usr/bin/flock", {"-n", file.string(), "true"}).status, 1);
  // The returned handle owns the lock, and resetting it lets go.
  held->reset();
  EXPECT_EQ(test::run("/usr/bin/flock", {"-n", file.string(), "true"}).status, 0);
  EXPECT_TRUE(fs_.lock_file(file, std::chrono::milliseconds(0)));

  // The link points at a name that does not exist. Opening the lock through it with creation
  // allowed would create "elsewhere", which the last check rules out.
  fs::create_symlink(dir() / "elsewhere", dir() / "link.lock");
  auto linked = fs_.lock_file(dir() / "link.lock", std::chrono::milliseconds(0));
  ASSERT_FALSE(linked);
  EXPECT_EQ(linked.error().kind, FsErrorKind::NotRegular);
  EXPECT_FALSE(fs::exists(dir() / "elsewhere"));
}

TEST_F(SecureFsTest, RemovesOnlyEmptyFolders) {
  fs::create_directories(dir() / "full" / "inner");
  EXPECT_FALSE(fs_.remove_empty_folder(dir() / "full"));
  // The inner folder has to go first: only then is "full" empty and removable.
  EXPECT_TRUE(fs_.remove_empty_folder(dir() / "full" / "inner"));
  EXPECT_TRUE(fs_.remove_empty_folder(dir() / "full"));
  EXPECT_TRUE(fs_.remove_empty_folder(dir() / "full"));  // gone counts as removed
  temp_.write("file.txt", "x");
  EXPECT_FALSE(fs_.remove_empty_folder(dir() / "file.txt"));
  EXPECT_TRUE(fs::exists(dir() / "file.txt"));
}

// A new file like another takes that file's permission bits from the start (the umask aside);
// with no regular file to take them from, it gets the default mode.
TEST_F(SecureFsTest, WriteNewFileLikeTakesTheModelsMode) {
  // None of these modes has a bit that the umask 022 clears (0755 stays 0755), so the new file's
  // mode must equal the model's exactly. With 0444 the new file is read-only, yet its content must
  // still get in.
  for (unsigned model_mode : {0600u, 0640u, 0444u, 0755u}) {
    SCOPED_TRACE(model_mode);
    auto model = temp_.write("model.txt", "old");
    ASSERT_EQ(::chmod(model.c_str(), model_mode), 0);
    // Creation is exclusive, so the file of the previous round has to go. In the first round there
    // is none, and fs::remove just returns false.
    fs::remove(dir() / "new.txt");
    ASSERT_TRUE(fs_.write_new_file_like(dir() / "new.txt", "new", model));
    EXPECT_EQ(mode_of(dir() / "new.txt"), model_mode);
    EXPECT_EQ(temp_.read("new.txt"), "new");
  }
  ASSERT_TRUE(fs_.write_new_file_like(dir() / "plain.txt", "x", dir() / "missing"));
  EXPECT_EQ(mode_of(dir() / "plain.txt"), 0644u);
  // The model does not soften the rule about existing names: the file stays as it was.
  auto taken = fs_.write_new_file_like(dir() / "plain.txt", "y", dir() / "model.txt");
  ASSERT_FALSE(taken);
  EXPECT_EQ(taken.error().kind, FsErrorKind::Exists);
  EXPECT_EQ(temp_.read("plain.txt"), "x");
}

// A file's version tells apart a file put in its place (same bytes or not) and a change in
// place; the checked move renames only onto the version the caller saw.
TEST_F(SecureFsTest, VersionsAndTheMoveOntoAnUnchangedFile) {
  // Unwraps the result and records an error as a test failure. An error and a missing file both
  // come out as nullopt, so callers assert a value before they use it.
  auto version = [&](const fs::path& path) {
    auto answer = fs_.file_version(path);
    EXPECT_TRUE(answer) << path;
    return answer ? *answer : std::nullopt;
  };
  auto target = temp_.write("settings.json", "{}");
  auto seen = version(target);
  ASSERT_TRUE(seen);
  EXPECT_EQ(version(target), seen);
  EXPECT_EQ(version(dir() / "missing"), std::nullopt);
  for (const auto& path : make_non_regular()) {
    auto refused = fs_.file_version(path);
    ASSERT_FALSE(refused) << path;
    EXPECT_EQ(refused.error().kind, FsErrorKind::NotRegular) << path;
  }

  // The same bytes as the target, so the version has to change although content and size do not.
  auto replaced = temp_.write("other.json", "{}");
  ASSERT_TRUE(fs_.move_replace(replaced, target));
  auto after_replace = version(target);
  ASSERT_TRUE(after_replace);
  EXPECT_NE(after_replace, seen);
  // Change times may count in coarse steps: the write in place comes a step later.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // Again two bytes, as before: the size alone cannot reveal this write.
  temp_.write("settings.json", "[]");
  auto after_write = version(target);
  ASSERT_TRUE(after_write);
  EXPECT_NE(after_write, after_replace);

  auto ours = temp_.write(".tmp-ours", "{\"ours\": 1}");
  // Both earlier versions are out of date, the first through the replacement and the second
  // through the write in place. Each refusal must leave source and target alone, so the next round
  // can reuse them.
  for (const auto& stale : {*seen, *after_replace}) {
    auto moved = fs_.move_replace_if_unchanged(ours, target, stale);
    ASSERT_FALSE(moved);
    EXPECT_EQ(moved.error().kind, FsErrorKind::Changed);
    EXPECT_EQ(temp_.read("settings.json"), "[]");
    EXPECT_TRUE(fs::exists(ours));
  }
  ASSERT_TRUE(fs_.move_replace_if_unchanged(ours, target, *after_write));
  EXPECT_EQ(temp_.read("settings.json"), "{\"ours\": 1}");
  EXPECT_FALSE(fs::exists(ours));

  auto again = temp_.write(".tmp-again", "x");
  auto now = version(target);
  ASSERT_TRUE(now);
  // A target that has vanished counts as changed. The move must not put a file where the caller
  // expected to replace one.
  fs::remove(target);
  auto gone = fs_.move_replace_if_unchanged(again, target, *now);
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error().kind, FsErrorKind::Changed);
  EXPECT_FALSE(fs::exists(target));
}

}  // namespace
}  // namespace rz::platform
