// Applying the workspace: what each request writes, in which order, and how a failed plan is
// undone.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "workspace/apply.h"
#include "workspace/block.h"
#include "workspace/messages.h"
#include "workspace/workspace.h"
#include "workspace_fixture.h"

namespace rz::workspace {
namespace {

using testing::Home;
using Changes = std::vector<std::string>;

const std::string ONLY_BLOCK = *update_instruction_block("", true);

class ApplyWorkspace : public ::testing::Test {
 protected:
  Status launch(const std::string& file) {
    return apply_workspace(home.fs, home.paths, {WorkspaceRequest::Launch{file}});
  }
  Status set_enabled(bool enabled) {
    return apply_workspace(home.fs, home.paths, {WorkspaceRequest::SetEnabled{enabled}});
  }
  // What the next request changes.
  Changes changes_of(const std::function<Status()>& request, Status expected = ok()) {
    home.fs.changes.clear();
    EXPECT_EQ(request(), expected);
    return home.fs.changes;
  }

  Home home;
};

TEST_F(ApplyWorkspace, LaunchSwitchOffAndOnWalkAFileTheProgramCreated) {
  // First launch: folder made, file with only the block, then the settings recording it.
  EXPECT_EQ(changes_of([&] { return launch("CLAUDE.md"); }), (Changes{"create CLAUDE.md", "create workspace.json"}));
  EXPECT_EQ(home.read(home.file("CLAUDE.md")), ONLY_BLOCK);
  EXPECT_EQ(home.settings(), R"({"enabled":true,"files":{"CLAUDE.md":"Created"}})");

  EXPECT_EQ(changes_of([&] { return launch("CLAUDE.md"); }), Changes{});

  EXPECT_EQ(changes_of([&] { return set_enabled(false); }), (Changes{"delete CLAUDE.md", "replace workspace.json"}));
  EXPECT_FALSE(home.exists(home.file("CLAUDE.md")));
  EXPECT_EQ(home.settings(), R"({"enabled":false,"files":{"CLAUDE.md":"Created"}})");

  EXPECT_EQ(changes_of([&] { return set_enabled(true); }), (Changes{"create CLAUDE.md", "replace workspace.json"}));
  EXPECT_EQ(home.read(home.file("CLAUDE.md")), ONLY_BLOCK);
  EXPECT_EQ(home.settings(), R"({"enabled":true,"files":{"CLAUDE.md":"Created"}})");
}

TEST_F(ApplyWorkspace, UserTextInACreatedFileIsKeptAndTheFileBecomesExisting) {
  ASSERT_TRUE(launch("CLAUDE.md"));
  home.write(home.file("CLAUDE.md"), ONLY_BLOCK + "mine\n");
  ASSERT_TRUE(set_enabled(false));
  EXPECT_EQ(home.read(home.file("CLAUDE.md")), "mine\n");
  ASSERT_TRUE(set_enabled(true));
  EXPECT_EQ(home.read(home.file("CLAUDE.md")), "mine\n\n" + ONLY_BLOCK);
  EXPECT_EQ(home.settings(), R"({"enabled":true,"files":{"CLAUDE.md":"Existing"}})");
}

TEST_F(ApplyWorkspace, ExistingFileGetsTheBlockAndBackItsExactBytes) {
  const std::string mine = "# 我的规则\r\n\r\n保持简洁\r\n";
  home.write(home.file("AGENTS.md"), mine);
  ASSERT_TRUE(launch("AGENTS.md"));
  EXPECT_EQ(home.read(home.file("AGENTS.md")), *update_instruction_block(mine, true));
  EXPECT_TRUE(home.read(home.file("AGENTS.md")).ends_with("<!-- RAZOZUZ:END -->\r\n"));
  EXPECT_EQ(home.settings(), R"({"enabled":true,"files":{"AGENTS.md":"Existing"}})");
  ASSERT_TRUE(set_enabled(false));
  EXPECT_EQ(home.read(home.file("AGENTS.md")), mine);

  // Even emptied by the user, an existing file is never deleted.
  home.write(home.file("AGENTS.md"), "");
  ASSERT_TRUE(set_enabled(true));
  ASSERT_TRUE(set_enabled(false));
  EXPECT_TRUE(home.exists(home.file("AGENTS.md")));
  EXPECT_EQ(home.read(home.file("AGENTS.md")), "");
}

TEST_F(ApplyWorkspace, SwitchingOffTakesOutUnrecordedBlocksAndRecordsThemExisting) {
  home.write(home.file("GEMINI.md"), ONLY_BLOCK);
  EXPECT_EQ(changes_of([&] { return set_enabled(false); }), (Changes{"replace GEMINI.md", "create workspace.json"}));
  EXPECT_EQ(home.read(home.file("GEMINI.md")), "");
  EXPECT_EQ(home.settings(), R"({"enabled":false,"files":{"GEMINI.md":"Existing"}})");
}

TEST_F(ApplyWorkspace, SwitchingOnTouchesOnlyRecordedFiles) {
  home.write(home.file("AGENTS.md"), "unrecorded\n");
  EXPECT_EQ(changes_of([&] { return set_enabled(true); }), Changes{"create workspace.json"});
  EXPECT_EQ(home.read(home.file("AGENTS.md")), "unrecorded\n");
  EXPECT_EQ(home.settings(), R"({"enabled":true,"files":{}})");
}

TEST_F(ApplyWorkspace, UnreadableFilesAreSkippedOnlyWhenUnrecordedAndSwitchingOff) {
  std::filesystem::create_directories(home.file("AGENTS.md"));  // a folder where a file belongs
  home.write(home.file("GEMINI.md"), ONLY_BLOCK);
  EXPECT_EQ(changes_of([&] { return set_enabled(false); }), (Changes{"replace GEMINI.md", "create workspace.json"}));

  home.write_settings(R"({"enabled":true,"files":{"AGENTS.md":"Existing","GEMINI.md":"Existing"}})");
  home.write(home.file("GEMINI.md"), ONLY_BLOCK);
  EXPECT_EQ(changes_of([&] { return set_enabled(false); }, fail(FILE_NOT_REGULAR_MESSAGE)), Changes{});
  EXPECT_EQ(changes_of([&] { return set_enabled(true); }, fail(FILE_NOT_REGULAR_MESSAGE)), Changes{});
  EXPECT_EQ(home.read(home.file("GEMINI.md")), ONLY_BLOCK);
}

TEST_F(ApplyWorkspace, LaunchWhileSwitchedOffOnlyMakesTheFolder) {
  home.write_settings(R"({"enabled":false,"files":{}})");
  EXPECT_EQ(changes_of([&] { return launch("AGENTS.md"); }), Changes{});
  EXPECT_TRUE(std::filesystem::is_directory(home.paths.folder));
  EXPECT_EQ(home.listing(home.paths.folder), std::vector<std::string>{});
}

TEST_F(ApplyWorkspace, SwitchingWithoutTheFolderWritesOnlyTheSettings) {
  home.write_settings(R"({"enabled":true,"files":{"CLAUDE.md":"Created"}})");
  EXPECT_EQ(changes_of([&] { return set_enabled(false); }), Changes{"replace workspace.json"});
  EXPECT_EQ(changes_of([&] { return set_enabled(true); }), Changes{"replace workspace.json"});
  EXPECT_FALSE(home.exists(home.paths.folder));
}

TEST_F(ApplyWorkspace, HandWrittenSettingsAreRewrittenCompact) {
  home.write_settings("{\n  \"enabled\": true,\n  \"files\": {},\n  \"old\": 1\n}\n");
  EXPECT_EQ(changes_of([&] { return set_enabled(true); }), Changes{"replace workspace.json"});
  EXPECT_EQ(home.settings(), R"({"enabled":true,"files":{}})");

  home.write_settings("{ \"enabled\" : true , \"files\" : {} }");
  EXPECT_EQ(changes_of([&] { return launch("GEMINI.md"); }), (Changes{"create GEMINI.md", "replace workspace.json"}));
  EXPECT_EQ(home.settings(), R"({"enabled":true,"files":{"GEMINI.md":"Created"}})");
}

TEST_F(ApplyWorkspace, MalformedSettingsStopEverything) {
  home.write_settings(R"({"enabled":true})");
  for (bool enabled : {true, false}) {
    EXPECT_EQ(changes_of([&] { return set_enabled(enabled); }, fail(SETTINGS_UNREADABLE_MESSAGE)), Changes{});
  }
  EXPECT_EQ(changes_of([&] { return launch("AGENTS.md"); }, fail(SETTINGS_UNREADABLE_MESSAGE)), Changes{});
  EXPECT_FALSE(home.exists(home.paths.folder));
}

TEST_F(ApplyWorkspace, ReadOnlySettingsUndoTheNewInstructionFile) {
  home.write_settings(R"({"enabled":true,"files":{}})");
  std::filesystem::permissions(home.paths.settings_file, std::filesystem::perms::owner_read);
  EXPECT_EQ(changes_of([&] { return launch("CLAUDE.md"); }, fail(SAVE_FAILED_MESSAGE)),
            (Changes{"create CLAUDE.md", "delete CLAUDE.md"}));
  EXPECT_FALSE(home.exists(home.file("CLAUDE.md")));
  EXPECT_EQ(home.settings(), R"({"enabled":true,"files":{}})");
}

TEST_F(ApplyWorkspace, AnotherWriterBetweenReadAndCommitUndoesEarlierSteps) {
  home.write_settings(R"({"enabled":false,"files":{"AGENTS.md":"Existing","CLAUDE.md":"Existing"}})");
  home.write(home.file("AGENTS.md"), "agents\n");
  home.write(home.file("CLAUDE.md"), "claude\n");
  // The second read of CLAUDE.md is the one just before its commit.
  home.fs.before_read = [&](const std::filesystem::path& path, int nth) {
    if (path == home.file("CLAUDE.md") && nth == 2) home.write(path, "claude, edited elsewhere\n");
  };
  EXPECT_EQ(changes_of([&] { return set_enabled(true); }, fail(CHANGED_ELSEWHERE_MESSAGE)),
            (Changes{"replace AGENTS.md", "replace AGENTS.md"}));
  EXPECT_EQ(home.read(home.file("AGENTS.md")), "agents\n");
  EXPECT_EQ(home.read(home.file("CLAUDE.md")), "claude, edited elsewhere\n");
  EXPECT_EQ(home.settings(), R"({"enabled":false,"files":{"AGENTS.md":"Existing","CLAUDE.md":"Existing"}})");
  EXPECT_EQ(home.temporaries(home.paths.folder), std::vector<std::string>{});
}

TEST_F(ApplyWorkspace, UndoStopsWhenAFileNoLongerHoldsWhatTheStepWrote) {
  home.write_settings(R"({"enabled":false,"files":{"AGENTS.md":"Existing","CLAUDE.md":"Created"}})");
  home.write(home.file("AGENTS.md"), "agents\n");
  // AGENTS.md is changed by someone after its step; the settings step then fails.
  home.fs.before_commit = [&](const std::filesystem::path& path) {
    if (path == home.file("CLAUDE.md")) home.write(home.file("AGENTS.md"), "meddled\n");
  };
  std::filesystem::permissions(home.paths.settings_file, std::filesystem::perms::owner_read);
  EXPECT_EQ(changes_of([&] { return set_enabled(true); }, fail(UNDO_FAILED_MESSAGE)),
            (Changes{"replace AGENTS.md", "create CLAUDE.md", "delete CLAUDE.md"}));
  EXPECT_EQ(home.read(home.file("AGENTS.md")), "meddled\n");
  EXPECT_FALSE(home.exists(home.file("CLAUDE.md")));
}

TEST_F(ApplyWorkspace, FailedCommitUndoesInReverseOrder) {
  home.write_settings(
      R"({"enabled":false,"files":{"AGENTS.md":"Existing","CLAUDE.md":"Created","GEMINI.md":"Existing"}})");
  home.write(home.file("AGENTS.md"), "a");
  home.write(home.file("GEMINI.md"), "g");
  home.fs.fail_commit = 4;  // the settings step
  EXPECT_EQ(changes_of([&] { return set_enabled(true); }, fail(SAVE_FAILED_MESSAGE)),
            (Changes{"replace AGENTS.md", "create CLAUDE.md", "replace GEMINI.md", "replace GEMINI.md",
                     "delete CLAUDE.md", "replace AGENTS.md"}));
  EXPECT_EQ(home.read(home.file("AGENTS.md")), "a");
  EXPECT_EQ(home.read(home.file("GEMINI.md")), "g");
  EXPECT_FALSE(home.exists(home.file("CLAUDE.md")));
}

TEST(SelectInstructionFiles, RecordedDefaultsWhenOnAllWhenOff) {
  std::map<std::string, FileOrigin> files = {
      {"GEMINI.md", FileOrigin::Created}, {"AGENTS.md", FileOrigin::Existing}, {"README.md", FileOrigin::Existing}};
  EXPECT_EQ(select_instruction_files(true, files), (std::vector<std::string>{"AGENTS.md", "GEMINI.md"}));
  EXPECT_EQ(select_instruction_files(false, {}), (std::vector<std::string>{"AGENTS.md", "CLAUDE.md", "GEMINI.md"}));
}

}  // namespace
}  // namespace rz::workspace
