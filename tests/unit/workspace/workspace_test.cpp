// Where the workspace lives, its lock, and the operations behind the commands and the launch.
#include <gtest/gtest.h>

#include <future>
#include <stdexcept>

#include "app/app_handle.h"
#include "app/messages.h"
#include "workspace/block.h"
#include "workspace/messages.h"
#include "workspace/workspace.h"
#include "workspace_fixture.h"

namespace rz::workspace {
namespace {

using testing::Home;

// Each row feeds one set of system folders to workspace_paths and expects either both paths or one
// message. The folder gets "Razozuz" under documents, or under the profile when documents is
// absent; the settings file comes from the local data folder alone.
TEST(WorkspacePaths, DocumentsThenHomeAndOnlyAbsolute) {
  struct Case {
    const char* name;
    // An empty optional stands for a folder the system does not report, which differs from one
    // reported as a relative path: with profile "/h", absent documents give "/h/Razozuz", but
    // "Docs" ends in an error.
    std::optional<std::filesystem::path> documents, profile, data;
    Result<WorkspacePaths> result;
  };
  const std::vector<Case> cases = {
      {"documents", "/h/Docs", "/h", "/h/.local/share",
       WorkspacePaths{"/h/Docs/Razozuz", "/h/.local/share/cc.razozuz.desktop/workspace.json"}},
      {"no documents", std::nullopt, "/h", "/d", WorkspacePaths{"/h/Razozuz", "/d/cc.razozuz.desktop/workspace.json"}},
      {"relative documents do not fall back", "Docs", "/h", "/d", fail(FOLDER_UNUSABLE_MESSAGE)},
      {"relative home", std::nullopt, "h", "/d", fail(FOLDER_UNUSABLE_MESSAGE)},
      {"nothing", std::nullopt, std::nullopt, "/d", fail(FOLDER_UNUSABLE_MESSAGE)},
      {"no local data", "/h/Docs", "/h", std::nullopt, fail(SETTINGS_UNREADABLE_MESSAGE)},
      {"relative local data", "/h/Docs", "/h", "data", fail(SETTINGS_UNREADABLE_MESSAGE)},
  };
  for (const auto& c : cases) {
    test::FakeFolders folders;
    folders.documents_dir = c.documents;
    folders.profile_dir = c.profile;
    folders.local_app_data_dir = c.data;
    auto paths = workspace_paths(folders);
    // Must stop the test on a mismatch, since the branches below read the value or the error of
    // both sides.
    ASSERT_EQ(paths.has_value(), c.result.has_value()) << c.name;
    if (paths) {
      EXPECT_EQ(paths->folder, c.result->folder) << c.name;
      EXPECT_EQ(paths->settings_file, c.result->settings_file) << c.name;
    } else {
      EXPECT_EQ(paths.error(), c.result.error()) << c.name;
    }
  }
}

// Two ordinary takes come first, so the broken state at the end can only come from the exception.
TEST(WorkspaceLock, AnExceptionWhileHeldBreaksItForGood) {
  app::DataLock lock(app::WORKSPACE_FILES);
  {
    auto held = lock.take();
    ASSERT_TRUE(held);
  }
  {
    auto held = lock.take();
    ASSERT_TRUE(held);
  }  // an ordinary release leaves it whole
  // The throw destroys the held lock during stack unwinding, and that is what marks the DataLock
  // broken; leaving the scope normally does not.
  EXPECT_THROW(
      {
        auto held = lock.take();
        throw std::runtime_error("unexpected");
      },
      std::runtime_error);
  EXPECT_TRUE(lock.broken());
  EXPECT_EQ(lock.take().error(), app::INTERRUPTED_MESSAGE);

  // Each operation given the broken lock answers the same message and stops before it touches the
  // disk, so neither the folder nor the settings file appears.
  Home home;
  EXPECT_EQ(apply_workspace_for_launch(home.ports(), lock, "CLAUDE.md").error(), app::INTERRUPTED_MESSAGE);
  EXPECT_EQ(set_workspace_enabled(home.ports(), lock, false), fail(app::INTERRUPTED_MESSAGE));
  EXPECT_EQ(workspace_info(home.ports(), lock).error(), app::INTERRUPTED_MESSAGE);
  EXPECT_FALSE(home.exists(home.paths.folder));
  EXPECT_FALSE(home.exists(home.paths.settings_file));
}

TEST(LaunchInWorkspace, CreatesRecordsAndLaterDeletesTheToolsFile) {
  Home home;
  app::DataLock lock(app::WORKSPACE_FILES);
  auto folder = apply_workspace_for_launch(home.ports(), lock, "CLAUDE.md");
  ASSERT_TRUE(folder);
  EXPECT_EQ(*folder, home.dir.path() / "Documents" / "Razozuz");
  // No file was there before, so the expected text is the block put into an empty string.
  EXPECT_EQ(home.read(home.file("CLAUDE.md")), *update_instruction_block("", true));
  EXPECT_EQ(home.settings(), R"({"enabled":true,"files":{"CLAUDE.md":"Created"}})");

  ASSERT_TRUE(set_workspace_enabled(home.ports(), lock, false));
  EXPECT_FALSE(home.exists(home.file("CLAUDE.md")));
  // Switching off deletes the file but keeps its "Created" entry; only the enabled flag changes.
  EXPECT_EQ(home.settings(), R"({"enabled":false,"files":{"CLAUDE.md":"Created"}})");

  // Switched off, a launch still answers the folder and writes nothing.
  EXPECT_EQ(apply_workspace_for_launch(home.ports(), lock, "CLAUDE.md"), *folder);
  EXPECT_FALSE(home.exists(home.file("CLAUDE.md")));
}

// Another of our processes applying the workspace holds the lock file in the data folder; this
// one waits for it (the lock within the process cannot see it), then works on what it left.
TEST(WorkspaceLock, WaitsForAnotherProcessApplyingTheWorkspace) {
  Home home;
  app::DataLock lock(app::WORKSPACE_FILES);
  const auto lock_file = home.paths.settings_file.parent_path() / "workspace.lock";
  auto other = home.fakes.fs->lock_file(lock_file, std::chrono::milliseconds(0));
  ASSERT_TRUE(other);
  // The async policy forces a separate thread. A deferred call would not start until get(), and
  // wait_for would report deferred instead of timeout.
  auto waiting = std::async(std::launch::async, [&] { return set_workspace_enabled(home.ports(), lock, false); });
  EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(400)), std::future_status::timeout);
  // Written while the file lock is still held, so the waiting call has to read the settings after
  // it gets the lock. Had it read them earlier, the AGENTS.md entry would be missing from the
  // result below.
  home.write_settings(R"({"enabled":true,"files":{"AGENTS.md":"Existing"}})");
  other->reset();
  ASSERT_TRUE(waiting.get());
  EXPECT_EQ(home.settings(), R"({"enabled":false,"files":{"AGENTS.md":"Existing"}})");
}

TEST(WorkspaceLock, FileWorkThatThrowsLeavesItBroken) {
  Home home;
  app::DataLock lock(app::WORKSPACE_FILES);
  // The hook makes a read fail with an exception rather than an error result, so the exception
  // passes through set_workspace_enabled while it holds the lock.
  home.fs.before_read = [](const std::filesystem::path&, int) { throw std::bad_alloc(); };
  home.write_settings(R"({"enabled":true,"files":{}})");
  EXPECT_THROW((void)set_workspace_enabled(home.ports(), lock, false), std::bad_alloc);
  // With the hook gone, the second call could read the file again, so its refusal comes from the
  // broken lock alone.
  home.fs.before_read = nullptr;
  EXPECT_EQ(set_workspace_enabled(home.ports(), lock, false), fail(app::INTERRUPTED_MESSAGE));
  EXPECT_EQ(home.settings(), R"({"enabled":true,"files":{}})");
}

TEST(LaunchInWorkspace, ThroughTheApplicationHandle) {
  Home home;
  test::RecordingUi ui;
  app::Runtime runtime;
  app::States states;
  // Declared last, so it is destroyed before the ui, runtime and states it was built from.
  app::AppHandle handle(ui, home.ports(), runtime, states);
  EXPECT_EQ(apply_workspace_for_launch(handle, "GEMINI.md"), home.paths.folder);
  EXPECT_EQ(home.settings(), R"({"enabled":true,"files":{"GEMINI.md":"Created"}})");
}

TEST(LaunchInWorkspace, RefusesNamesOtherThanTheInstructionFiles) {
  Home home;
  app::DataLock lock(app::WORKSPACE_FILES);
  // Names are matched exactly: a different case, a path leading to an accepted name and an empty
  // name are all refused.
  for (const char* name : {"README.md", "../AGENTS.md", "", "agents.md"}) {
    EXPECT_EQ(apply_workspace_for_launch(home.ports(), lock, name).error(), NO_WORKSPACE_SUPPORT_MESSAGE) << name;
  }
  // The name is checked before the folder is made, so a refused launch leaves nothing behind.
  EXPECT_FALSE(home.exists(home.paths.folder));
}

TEST(LaunchInWorkspace, FolderThatIsAFileOrALinkIsUnusable) {
  Home home;
  app::DataLock lock(app::WORKSPACE_FILES);
  home.write(home.paths.folder, "not a folder");
  EXPECT_EQ(apply_workspace_for_launch(home.ports(), lock, "AGENTS.md").error(), FOLDER_UNUSABLE_MESSAGE);
  EXPECT_EQ(open_workspace(home.ports()), fail(FOLDER_UNUSABLE_MESSAGE));
  // The file has to go first, because the link is created at the same path.
  std::filesystem::remove(home.paths.folder);
  std::filesystem::create_directory(home.dir.path() / "real");
  std::filesystem::create_directory_symlink(home.dir.path() / "real", home.paths.folder);
  EXPECT_EQ(apply_workspace_for_launch(home.ports(), lock, "AGENTS.md").error(), FOLDER_UNUSABLE_MESSAGE);
  // The link leads to a usable directory and is still refused; the empty listing shows nothing was
  // written through it.
  EXPECT_EQ(home.listing(home.dir.path() / "real"), std::vector<std::string>{});
  EXPECT_TRUE(home.fakes.opener.opened.empty());
}

TEST(WorkspaceInfo, AnswersWithoutCreatingAnything) {
  Home home;
  app::DataLock lock(app::WORKSPACE_FILES);
  auto info = workspace_info(home.ports(), lock);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->path, home.paths.folder);
  // With no settings file the workspace counts as enabled.
  EXPECT_TRUE(info->enabled);
  EXPECT_EQ(home.listing(home.dir.path()), std::vector<std::string>{});

  ASSERT_TRUE(set_workspace_enabled(home.ports(), lock, false));
  EXPECT_EQ(home.settings(), R"({"enabled":false,"files":{}})");
  EXPECT_FALSE(home.exists(home.paths.folder));
  EXPECT_FALSE(workspace_info(home.ports(), lock)->enabled);

  // Valid JSON without the expected fields is an error, unlike a missing file, which gives the
  // defaults.
  home.write_settings("{}");
  EXPECT_EQ(workspace_info(home.ports(), lock).error(), SETTINGS_UNREADABLE_MESSAGE);
}

TEST(WorkspaceInfo, NonUnicodeFolderIsRefused) {
  Home home;
  app::DataLock lock(app::WORKSPACE_FILES);
  // A lone 0xE9 byte opens a three-byte UTF-8 sequence that never follows, so the path cannot be
  // turned into valid text.
  home.fakes.folders.documents_dir = home.dir.path() / "caf\xE9";
  EXPECT_EQ(workspace_info(home.ports(), lock).error(), PATH_NOT_UTF8_MESSAGE);
  EXPECT_EQ(open_workspace(home.ports()), fail(FOLDER_UNUSABLE_MESSAGE));
  EXPECT_TRUE(home.fakes.opener.opened.empty());
}

TEST(OpenWorkspace, MakesTheFolderAndShowsIt) {
  Home home;
  home.write_settings("malformed");  // the settings are none of its business
  // Takes no lock and succeeds despite the malformed settings file.
  ASSERT_TRUE(open_workspace(home.ports()));
  EXPECT_TRUE(std::filesystem::is_directory(home.paths.folder));
  EXPECT_EQ(home.fakes.opener.opened, std::vector<std::string>{home.paths.folder.string()});

  // The folder already exists by now, so the error can only come from the opener.
  home.fakes.opener.fail = true;
  EXPECT_EQ(open_workspace(home.ports()), fail(OPEN_FAILED_MESSAGE));
}

}  // namespace
}  // namespace rz::workspace
