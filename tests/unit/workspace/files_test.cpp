// The guarded read and the compare-and-replace step on a real file system.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>

#include "platform/temporary_files.h"
#include "workspace/messages.h"
#include "workspace/storage/files.h"
#include "workspace/storage/settings.h"
#include "workspace_fixture.h"

namespace rz::workspace {
namespace {

using testing::Home;

// A read's answer as one comparable text.
std::string outcome(const Result<std::optional<std::string>>& read) {
  // The prefixes keep the three answers apart: an empty file gives "text ", a missing one "none",
  // and a file that contains the word none gives "text none".
  if (!read) return "error " + read.error();
  return *read ? "text " + **read : "none";
}

TEST(WorkspaceFiles, ReadRefusesWhatIsNoRegularFile) {
  Home home;
  auto folder = home.dir.path() / "w";
  std::filesystem::create_directories(folder / "dir");
  home.write(folder / "plain", "text");
  // A lone E9 byte at the end of the text is an incomplete UTF-8 sequence, so the read has to
  // refuse it.
  home.write(folder / "latin1", "caf\xE9");
  // The length is given because the literal holds a NUL byte. Without it the string would stop
  // after three bytes and lose the second half of the UTF-16 character.
  home.write(folder / "utf16", std::string("\xFF\xFE{\0", 4));
  std::filesystem::create_symlink(folder / "plain", folder / "link");
  // A check that follows links would find nothing here and report a missing file. The link itself
  // exists, so the answer must be an error and not "none".
  std::filesystem::create_symlink(folder / "nowhere", folder / "dangling");
  ASSERT_EQ(mkfifo((folder / "fifo").c_str(), 0600), 0);

  const std::string not_regular = std::string("error ") + FILE_NOT_REGULAR_MESSAGE;
  const std::string unreadable = std::string("error ") + FILE_UNREADABLE_MESSAGE;
  // Only a path where nothing exists reads as "none", and that includes one whose parent folder is
  // missing too. What exists but cannot be used is an error, so a caller cannot mistake it for a
  // free place.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"plain", "text text"},
      {"missing", "none"},
      {"no/such", "none"},
      {"dir", not_regular},
      {"link", not_regular},
      {"dangling", not_regular},
      {"fifo", not_regular},  // refused at once instead of waiting
                              // for a writer
      {"latin1", unreadable},
      {"utf16", unreadable},
  };
  for (const auto& [name, expected] : cases) {
    EXPECT_EQ(outcome(read_workspace_file(home.fs, folder / name)), expected) << name;
  }
}

TEST(WorkspaceFiles, SettingsReadKeepsTheTextAndDefaultsWhenMissing) {
  Home home;
  // A missing file is no error: the text is absent while the settings hold their defaults, which
  // lets a caller tell this from a file that spells the defaults out.
  auto missing = read_settings(home.fs, home.paths.settings_file);
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->text, std::nullopt);
  EXPECT_EQ(missing->settings, Settings{});

  home.write_settings("{ \"enabled\": false, \"files\": {} }");
  auto present = read_settings(home.fs, home.paths.settings_file);
  ASSERT_TRUE(present);
  // The text comes back byte for byte, with the spaces that a compact rewrite of the same settings
  // would lose.
  EXPECT_EQ(present->text, "{ \"enabled\": false, \"files\": {} }");
  EXPECT_FALSE(present->settings.enabled);

  // The JSON after the byte order mark is valid, yet the read fails. It must not fall back to the
  // defaults, which are meant for a missing file.
  home.write_settings("\xEF\xBB\xBF{\"enabled\":true,\"files\":{}}");
  EXPECT_EQ(read_settings(home.fs, home.paths.settings_file), fail(SETTINGS_UNREADABLE_MESSAGE));

  // The file has to go first, since a folder cannot be created under a name that is taken.
  std::filesystem::remove(home.paths.settings_file);
  std::filesystem::create_directory(home.paths.settings_file);
  EXPECT_EQ(read_settings(home.fs, home.paths.settings_file), fail(FILE_NOT_REGULAR_MESSAGE));
}

TEST(WorkspaceFiles, FolderCheckAndCreation) {
  Home home;
  auto folder = home.dir.path() / "a" / "b" / "Razozuz";
  // A folder that does not exist yet is the plain answer false, while an error is kept for a path
  // that something else occupies.
  EXPECT_EQ(check_workspace_folder(home.fs, folder), false);
  ASSERT_TRUE(ensure_workspace_folder(home.fs, folder));
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  EXPECT_EQ(check_workspace_folder(home.fs, folder), true);
  // Ensuring a folder that already exists succeeds, so callers need no check beforehand.
  EXPECT_TRUE(ensure_workspace_folder(home.fs, folder));

  auto target = home.dir.path() / "elsewhere";
  std::filesystem::create_directory(target);
  auto link = home.dir.path() / "linked";
  std::filesystem::create_directory_symlink(target, link);
  auto file = home.write(home.dir.path() / "file", "x");
  // The link leads to a real folder and is refused all the same: the last path element itself must
  // be a folder.
  for (const auto& path : {link, file}) {
    EXPECT_EQ(check_workspace_folder(home.fs, path), fail(FOLDER_UNUSABLE_MESSAGE)) << path;
    EXPECT_EQ(ensure_workspace_folder(home.fs, path), fail(FOLDER_UNUSABLE_MESSAGE)) << path;
  }
  // The refusal left the link in place and did not put a folder there instead.
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(ensure_workspace_folder(home.fs, file / "sub"), fail(FOLDER_UNUSABLE_MESSAGE));
}

TEST(WorkspaceFiles, ReplaceCreatesReplacesAndDeletesOnlyWhatWasRead) {
  Home home;
  auto folder = home.dir.path() / "new" / "folder";
  auto path = folder / "AGENTS.md";
  // Its meaning depends on the position: as the expected content it says that no file may exist,
  // as the new content it asks for deletion.
  const std::optional<std::string> none;

  // Neither "new" nor "new/folder" exists yet, so creating the file also creates its folders.
  ASSERT_TRUE(replace_workspace_file(home.fs, path, none, std::string("one")));
  EXPECT_EQ(home.read(path), "one");
  ASSERT_TRUE(replace_workspace_file(home.fs, path, std::string("one"), std::string("two")));
  EXPECT_EQ(home.read(path), "two");

  // The file holds "two" now. A stale replacement, a creation over an existing file and a stale
  // deletion must each be refused and leave that content alone.
  EXPECT_EQ(replace_workspace_file(home.fs, path, std::string("one"), std::string("three")),
            fail(CHANGED_ELSEWHERE_MESSAGE));
  EXPECT_EQ(replace_workspace_file(home.fs, path, none, std::string("three")), fail(CHANGED_ELSEWHERE_MESSAGE));
  EXPECT_EQ(replace_workspace_file(home.fs, path, std::string("one"), none), fail(CHANGED_ELSEWHERE_MESSAGE));
  EXPECT_EQ(home.read(path), "two");

  ASSERT_TRUE(replace_workspace_file(home.fs, path, std::string("two"), none));
  EXPECT_FALSE(home.exists(path));
  // Content was expected but the file is gone. This is reported as a failed save, not as a change
  // elsewhere, and the file is not created again.
  EXPECT_EQ(replace_workspace_file(home.fs, path, std::string("two"), std::string("x")), fail(SAVE_FAILED_MESSAGE));
  EXPECT_EQ(home.temporaries(folder), std::vector<std::string>{});
}

TEST(WorkspaceFiles, ReplaceRefusesReadOnlyLinkedAndSpecialTargets) {
  Home home;
  auto folder = home.dir.path() / "w";
  auto read_only = home.write(folder / "ro.md", "keep");
  // A rename needs write permission on the folder, not on the file it replaces, so a read-only
  // file is kept only if its mode is looked at.
  std::filesystem::permissions(read_only, std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
  auto real = home.write(folder / "real.md", "keep");
  std::filesystem::create_symlink(real, folder / "link.md");
  std::filesystem::create_directory(folder / "dir.md");
  ASSERT_EQ(mkfifo((folder / "fifo.md").c_str(), 0600), 0);

  // "keep" is what ro.md holds and what link.md leads to, so for these two the refusal cannot come
  // from differing content.
  for (const char* name : {"ro.md", "link.md", "dir.md", "fifo.md"}) {
    EXPECT_EQ(replace_workspace_file(home.fs, folder / name, std::string("keep"), std::string("new")),
              fail(SAVE_FAILED_MESSAGE))
        << name;
  }
  // Where nothing was expected, the guarded read turns them away.
  for (const char* name : {"link.md", "dir.md", "fifo.md"}) {
    // ro.md is not in this list because it is a regular file, which the guarded read does not turn
    // away for its kind.
    EXPECT_EQ(replace_workspace_file(home.fs, folder / name, std::nullopt, std::string("new")),
              fail(FILE_NOT_REGULAR_MESSAGE))
        << name;
  }
  EXPECT_EQ(home.read(read_only), "keep");
  EXPECT_EQ(home.read(real), "keep");
  EXPECT_TRUE(std::filesystem::is_symlink(folder / "link.md"));
  EXPECT_EQ(home.temporaries(folder), std::vector<std::string>{});

  // The parent of this path is a plain file, so no folder can be made there and the save fails.
  auto in_file = home.write(home.dir.path() / "plain", "x") / "AGENTS.md";
  EXPECT_EQ(replace_workspace_file(home.fs, in_file, std::nullopt, std::string("x")), fail(SAVE_FAILED_MESSAGE));
  EXPECT_EQ(replace_workspace_file(home.fs, "AGENTS.md", std::nullopt, std::string("x")), fail(SAVE_FAILED_MESSAGE));
}

// New files and folders get what the umask gives; a file that is replaced keeps its own mode
// (an instruction file the user keeps private stays private), and its owner and group where
// the process may set them.
TEST(WorkspaceFiles, NewFilesGetTheUmasksModesReplacedOnesKeepTheirOwn) {
  // lstat looks at the entry itself and not at a link's target. The mask drops the file type bits
  // and keeps the permission, set-id and sticky bits.
  auto mode = [](const std::filesystem::path& path) {
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return st.st_mode & 07777;
  };
  struct Case {
    mode_t umask;
    unsigned before;
  };
  // With umask 022 new folders get 0755 and new files 0644, while the existing file stays at 0600.
  // The case 077 with 0664 checks the other direction: the umask would cut the mode to 0600, and
  // the replaced file must still keep 0664.
  for (const Case& c : {Case{022, 0600}, Case{002, 0600}, Case{022, 0640}, Case{077, 0664}, Case{002, 0604}}) {
    SCOPED_TRACE(std::to_string(c.umask) + " " + std::to_string(c.before));
    Home home;
    // The umask belongs to the whole process, so the old value is kept to be put back after the
    // writes.
    auto previous = ::umask(c.umask);
    auto folder = home.dir.path() / "made" / "here";
    EXPECT_TRUE(replace_workspace_file(home.fs, folder / "AGENTS.md", std::nullopt, std::string("x")));
    auto existing = home.write(home.dir.path() / "CLAUDE.md", "x");
    // chmod is not subject to the umask, so the file has exactly the wanted mode whatever it was
    // created with.
    ASSERT_EQ(::chmod(existing.c_str(), c.before), 0);
    EXPECT_TRUE(replace_workspace_file(home.fs, existing, std::string("x"), std::string("y")));
    ::umask(previous);
    EXPECT_EQ(mode(folder), 0777u & ~c.umask);
    EXPECT_EQ(mode(folder.parent_path()), 0777u & ~c.umask);
    EXPECT_EQ(mode(folder / "AGENTS.md"), 0666u & ~c.umask);
    EXPECT_EQ(mode(existing), c.before);
    EXPECT_EQ(home.read(existing), "y");
  }
  // The skip ends the test here for ordinary users, after the mode checks above have already run.
  if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another owner needs root";
  Home home;
  auto existing = home.write(home.dir.path() / "CLAUDE.md", "x");
  // Two different numbers, so that a mix-up of owner and group would show.
  ASSERT_EQ(::chown(existing.c_str(), 4321, 4322), 0);
  EXPECT_TRUE(replace_workspace_file(home.fs, existing, std::string("x"), std::string("y")));
  struct stat st {};
  ASSERT_EQ(::lstat(existing.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 4321u);
  EXPECT_EQ(st.st_gid, 4322u);
}

TEST(WorkspaceFiles, ReplaceNeverOverwritesAFileThatAppearsBeforeTheCommit) {
  Home home;
  auto path = home.dir.path() / "w" / "CLAUDE.md";
  // The hook runs after the comparison has found no file and just before the commit. Only a commit
  // that itself refuses an existing target can still notice the other program's file.
  home.fs.before_commit = [&](const std::filesystem::path& target) {
    if (target == path) home.write(path, "the other program's");
  };
  EXPECT_EQ(replace_workspace_file(home.fs, path, std::nullopt, std::string("ours")), fail(SAVE_FAILED_MESSAGE));
  EXPECT_EQ(home.read(path), "the other program's");
  // The failed commit must also clear away the temporary file it had prepared.
  EXPECT_EQ(home.temporaries(path.parent_path()), std::vector<std::string>{});
}

TEST(WorkspaceFiles, NewContentIsOnDiskBeforeTheComparison) {
  Home home;
  auto folder = home.dir.path() / "w";
  auto path = home.write(folder / "AGENTS.md", "old");
  std::vector<std::string> seen;  // temporary files and their content at the comparison
  // The hook looks at the folder each time the target is about to be read. home.read goes past the
  // watched file system, so it does not trigger the hook again.
  home.fs.before_read = [&](const std::filesystem::path& read, int) {
    if (read != path) return;
    for (const auto& name : home.temporaries(folder)) seen.push_back(name + "=" + home.read(folder / name));
  };
  ASSERT_TRUE(replace_workspace_file(home.fs, path, std::string("old"), std::string("new")));
  // One entry means one temporary file at a single read of the target. None would mean that the
  // comparison came before the new content was written.
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_TRUE(seen[0].ends_with("=new")) << seen[0];
  // ".tmp", six random characters, and the process that writes it.
  EXPECT_TRUE(
      std::all_of(seen[0].begin() + 4, seen[0].begin() + 10, [](unsigned char c) { return std::isalnum(c) != 0; }));
  // The hook stored the name and content as "name=content", so cutting "=new" off the end gives
  // back the bare file name.
  auto owner = platform::temporary_file_owner(seen[0].substr(0, seen[0].size() - std::string("=new").size()));
  ASSERT_TRUE(owner) << seen[0];
  EXPECT_EQ(owner->pid, platform::current_process().pid);
  // A process number can be given out again later, so the start value has to match as well.
  EXPECT_EQ(owner->start, platform::current_process().start);
  EXPECT_EQ(home.read(path), "new");
  EXPECT_EQ(home.fs.changes, std::vector<std::string>{"replace AGENTS.md"});
  EXPECT_EQ(home.temporaries(folder), std::vector<std::string>{});

  // A temporary file that cannot be written fails the step before anything is compared.
  home.write(path, "changed elsewhere");
  // The count drops to zero at the next new file, so exactly that write fails and later ones pass.
  home.fs.fail_new_file = 1;
  seen.clear();
  // The file no longer holds "new", so a comparison made first would answer that it changed
  // elsewhere. The failed save shows that the write comes first.
  EXPECT_EQ(replace_workspace_file(home.fs, path, std::string("new"), std::string("newer")), fail(SAVE_FAILED_MESSAGE));
  EXPECT_EQ(seen, std::vector<std::string>{});
  EXPECT_EQ(home.read(path), "changed elsewhere");
}

}  // namespace
}  // namespace rz::workspace
