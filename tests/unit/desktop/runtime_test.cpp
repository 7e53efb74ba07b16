/*
 * Installs small hand-made Node.js archives into a temporary folder and checks what ends up on
 * disk: the version folder, the `current` link that selects it, and the command links that lead
 * through `current`. The fixture writes each archive from the items a test gives it, runs the real
 * install on it, and starts the linked commands to see which version answers. Other tests cover
 * refused archives, commands the user already had, and unpack folders left behind by other
 * programs. The last test needs no fixture and turns download addresses into folder names.
 */
#include "desktop/runtime.h"

#include <gtest/gtest.h>

#include <fstream>

#include "desktop/messages.h"
#include "download/messages.h"
#include "platform/owner_file.h"
#include "support/run.h"
#include "support/tar_xz.h"
#include "support/temp_dir.h"

namespace rz::desktop {
namespace {

namespace fs = std::filesystem;
using test::TarItem;

// The programs are shell scripts, so running one proves that its links resolve and its execute bit
// survived unpacking. Only node prints `version`; npm answers 10.9.0 in each archive. The npm and
// npx links are relative and stay inside `top`: from `top`/bin, ".." leads back to `top`.
std::vector<TarItem> runtime_items(const std::string& top, const std::string& version) {
  return {{TarItem::Dir, top, "", 0755},
          {TarItem::File, top + "/bin/node", "#!/bin/sh\necho v" + version + "\n", 0755},
          {TarItem::File, top + "/lib/node_modules/npm/bin/npm-cli.js", "#!/bin/sh\necho 10.9.0\n", 0755},
          {TarItem::Symlink, top + "/bin/npm", "../lib/node_modules/npm/bin/npm-cli.js"},
          {TarItem::Symlink, top + "/bin/npx", "../lib/node_modules/npm/bin/npm-cli.js"}};
}

// A missing folder gives an empty list, because the error code keeps the iterator from throwing.
// Sorting is needed since directory order is unspecified. Hidden names are listed too, so a
// forgotten unpack folder would break the exact comparisons below.
std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

class NodeRuntime : public ::testing::Test {
 protected:
  // `folder` is the name wanted under the runtimes folder and need not match the archive's own top
  // folder: the refused cases unpack "n" as "node-v1.0.0-linux-x64".
  Status install(const std::vector<TarItem>& items, const std::string& folder) {
    fs::path archive = tmp.path() / "node.tar.xz";
    test::write_tar_xz(archive, items);
    return install_node_runtime(archive, folder, place, never);
  }
  // Starts the command through its link in `command_dir`, so the whole chain has to hold: command
  // link, `current`, version folder and, for npm, the relative link inside it.
  std::string run_command(const std::string& name) { return test::run(place.command_dir / name, {"--version"}).out; }

  test::TempDir tmp;
  // Has to stay below `tmp`: members are initialised in the order they are declared, and both
  // paths are built from it.
  RuntimePlace place{tmp.path() / "data/cc.razozuz.desktop/runtimes", tmp.path() / "home/.local/bin"};
  std::atomic<bool> never{false};
};

TEST_F(NodeRuntime, InstallsSwitchesAndRemovesThePrevious) {
  ASSERT_TRUE(install(runtime_items("node-v22.12.0-linux-x64", "22.12.0"), "node-v22.12.0-linux-x64"));
  EXPECT_EQ(names_in(place.runtimes_dir), (std::vector<std::string>{"current", "node-v22.12.0-linux-x64"}));
  EXPECT_EQ(fs::read_symlink(place.runtimes_dir / "current"), "node-v22.12.0-linux-x64");
  // The command links name `current`, not a version, so an update can leave them as they are and
  // only `current` has to change.
  for (const char* command : NODE_COMMANDS) {
    EXPECT_EQ(fs::read_symlink(place.command_dir / command), place.runtimes_dir / "current/bin" / command);
  }
  EXPECT_EQ(run_command("node"), "v22.12.0\n");
  EXPECT_EQ(run_command("npm"), "10.9.0\n");

  ASSERT_TRUE(install(runtime_items("node-v22.13.0-linux-x64", "22.13.0"), "node-v22.13.0-linux-x64"));
  EXPECT_EQ(names_in(place.runtimes_dir), (std::vector<std::string>{"current", "node-v22.13.0-linux-x64"}));
  EXPECT_EQ(run_command("node"), "v22.13.0\n");

  // The same version again lands beside the one in use, which goes once the switch is made.
  ASSERT_TRUE(install(runtime_items("node-v22.13.0-linux-x64", "22.13.0"), "node-v22.13.0-linux-x64"));
  // The second copy's folder name is not fixed here, only that one runtime remains. "current"
  // sorts ahead of a name starting with "node-", which makes names[1] the runtime folder.
  auto names = names_in(place.runtimes_dir);
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(fs::read_symlink(place.runtimes_dir / "current").string(), names[1]);
  EXPECT_EQ(run_command("node"), "v22.13.0\n");
}

TEST_F(NodeRuntime, RefusedArchivesChangeNothing) {
  ASSERT_TRUE(install(runtime_items("node-v20.18.1-linux-x64", "20.18.1"), "node-v20.18.1-linux-x64"));
  struct Case {
    const char* what;
    std::vector<TarItem> items;
    std::string message;
  };
  // Takes the list by value, so each case extends its own copy.
  auto with = [](std::vector<TarItem> items, TarItem extra) {
    items.push_back(std::move(extra));
    return items;
  };
  // Each archive breaks one rule. For the link above its folder, n/lib/all points to "../..": from
  // n/lib the first step reaches n and the second the folder that holds n, which is already
  // outside.
  const std::vector<Case> cases = {
      {"climbs out", with(runtime_items("n", "1.0.0"), {TarItem::File, "n/../../../../escaped", "x"}), BAD_DIGEST},
      {"links to /etc", with(runtime_items("n", "1.0.0"), {TarItem::Symlink, "n/etc", "/etc"}), BAD_DIGEST},
      {"links above its folder", with(runtime_items("n", "1.0.0"), {TarItem::Symlink, "n/lib/all", "../.."}),
       BAD_DIGEST},
      {"no bin/node", {{TarItem::File, "n/README", "x"}}, BAD_DIGEST},
      {"two top folders", with(runtime_items("n", "1.0.0"), {TarItem::File, "m/x", "x"}), BAD_DIGEST},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(install(c.items, "node-v1.0.0-linux-x64").error(), c.message) << c.what;
    // The exact list shows that a refusal leaves neither the new version nor a half-unpacked
    // folder, and the version in use keeps answering.
    EXPECT_EQ(names_in(place.runtimes_dir), (std::vector<std::string>{"current", "node-v20.18.1-linux-x64"})) << c.what;
    EXPECT_EQ(run_command("node"), "v20.18.1\n") << c.what;
  }
  EXPECT_FALSE(fs::exists(tmp.path() / "escaped"));
  EXPECT_FALSE(fs::exists(place.runtimes_dir.parent_path().parent_path() / "escaped"));

  // Set before the call, and the archive itself is a good one, so the cancellation alone can end
  // this install.
  std::atomic<bool> cancelled{true};
  fs::path archive = tmp.path() / "node.tar.xz";
  test::write_tar_xz(archive, runtime_items("n", "1.0.0"));
  EXPECT_EQ(install_node_runtime(archive, "n", place, cancelled).error(), download::CANCELLED);
  EXPECT_EQ(run_command("node"), "v20.18.1\n");
}

TEST_F(NodeRuntime, LeavesTheUsersOwnCommandsAlone) {
  fs::create_directories(place.command_dir);
  fs::path mine = tmp.write("home/.local/bin/npm", "#!/bin/sh\necho mine\n");
  EXPECT_EQ(install(runtime_items("n", "22.12.0"), "n").error(), foreign_command_message(mine));
  EXPECT_EQ(test::read_file(mine), "#!/bin/sh\necho mine\n");
  // One foreign command stops the whole install before anything is placed: node gets no link
  // although its name was free, and no runtime folder appears.
  EXPECT_FALSE(fs::exists(place.command_dir / "node"));
  EXPECT_TRUE(names_in(place.runtimes_dir).empty());

  // A link is the program's only when it leads through the runtimes folder's `current`.
  fs::remove(mine);
  ASSERT_TRUE(install(runtime_items("n", "22.12.0"), "n"));
  fs::path elsewhere = tmp.write("tools/npx", "#!/bin/sh\necho mine\n");
  fs::remove(place.command_dir / "npx");
  fs::create_symlink(elsewhere, place.command_dir / "npx");
  // The answer is the path of the link in the command folder, not the file it leads to.
  EXPECT_EQ(foreign_command(place), std::optional(place.command_dir / "npx"));
  EXPECT_EQ(install(runtime_items("n", "22.13.0"), "n").error(), foreign_command_message(place.command_dir / "npx"));
  EXPECT_EQ(fs::read_symlink(place.command_dir / "npx"), elsewhere);
  EXPECT_EQ(run_command("node"), "v22.12.0\n");
}

// Which unpack folders go: only those of programs that ended (the owner rules themselves are
// npm's staging folders', tests/unit/cli/staging_test.cpp).
TEST_F(NodeRuntime, RemovesOnlyUnpackFoldersOfEndedPrograms) {
  const auto self = platform::current_process();
  // The part of the start mark before the slash is taken from the running program, so the made-up
  // record differs from a live one only in its process id and the rest of its start mark.
  const std::string boot = self.start.substr(0, self.start.find('/'));
  const std::string ended = platform::owner_record({4194305, boot + "/1"});  // above any pid_max
  struct Case {
    const char* name;
    const char* folder;
    std::optional<std::string> record;
    bool old;
    bool removed;
  };
  // A record outranks age: an ended owner's folder goes while young, and a running owner's stays
  // though old. Age decides only without a record. The name needs exactly six characters after
  // ".unpack-", so "Ended12" with seven is left alone.
  const std::vector<Case> cases = {
      {"owner ended", ".unpack-Ended1", ended, false, true},
      {"owner runs", ".unpack-Alive1", platform::owner_record(self), true, false},
      {"no record, young", ".unpack-Young1", std::nullopt, false, false},
      {"no record, old", ".unpack-Old001", std::nullopt, true, true},
      {"not an unpack name", ".unpack-Ended12", ended, true, false},
      {"a runtime", "node-v22.12.0-linux-x64", ended, true, false},
  };
  const auto now = fs::file_time_type::clock::now();
  for (const auto& c : cases) {
    fs::path folder = place.runtimes_dir / c.folder;
    fs::create_directories(folder / "files/n/bin");
    if (c.record) std::ofstream(folder / platform::OWNER_FILE, std::ios::binary) << *c.record;
    // Done last, because creating the record inside the folder would set its modification time
    // anew.
    fs::last_write_time(folder, c.old ? now - platform::UNOWNED_FOLDER_AGE - std::chrono::hours(1) : now);
  }
  // A link named like an unpack folder, to one an ended program left: neither goes.
  fs::path target = tmp.path() / "elsewhere";
  fs::create_directories(target);
  std::ofstream(target / platform::OWNER_FILE, std::ios::binary) << ended;
  fs::create_directory_symlink(target, place.runtimes_dir / ".unpack-Link01");

  remove_left_over_unpacks(place.runtimes_dir, now);

  for (const auto& c : cases) EXPECT_EQ(!fs::exists(place.runtimes_dir / c.folder), c.removed) << c.name;
  // is_symlink looks at the link itself, so this would notice a removed link even though its
  // target is still there.
  EXPECT_TRUE(fs::is_symlink(place.runtimes_dir / ".unpack-Link01"));
  EXPECT_TRUE(fs::exists(target / platform::OWNER_FILE));
}

TEST(RuntimeFolderName, FromTheArchiveAddress) {
  EXPECT_EQ(runtime_folder_name("https://nodejs.org/dist/v22.12.0/node-v22.12.0-linux-x64.tar.xz"),
            "node-v22.12.0-linux-x64");
  // The query is dropped before the ".tar.xz" ending is taken off.
  EXPECT_EQ(runtime_folder_name("https://x/dist/node-v1.tar.xz?a=b"), "node-v1");
  // Whatever gives no usable name falls back to "node". "..tar.xz" without its ending leaves ".",
  // which as a folder name would mean the runtimes folder itself.
  for (const char* odd : {"https://x/dist/", "https://x/.tar.xz", "https://x/a b.tar.xz", "https://x/..tar.xz", ""})
    EXPECT_EQ(runtime_folder_name(odd), "node") << odd;
}

}  // namespace
}  // namespace rz::desktop
