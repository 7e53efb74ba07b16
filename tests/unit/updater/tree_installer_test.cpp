// Swapping an unpacked release tree in place of the installed one. The unpacker is a stand-in
// that lays out a folder as an archive would; what matters here is that only a sound tree is
// swapped in and that every refusal leaves the installed tree as it was, with nothing beside it.
#include "updater/linux/tree_installer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>

#include "support/temp_dir.h"

namespace rz::updater {
namespace fs = std::filesystem;
namespace {

void write(const fs::path& path, const std::string& text, bool executable = false) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
  ::chmod(path.c_str(), executable ? 0755 : 0644);
}

// A sound tree: the marker and the program.
void sound_tree(const fs::path& dest, const std::string& version) {
  write(dest / "razozuz" / ".razozuz-tree", "Razozuz " + version + "\n");
  write(dest / "razozuz" / "bin" / "razozuz", "#!/bin/sh\n", true);
}

TEST(TreeInstaller, SwapsInOnlyASoundTree) {
  using Layout = std::function<void(const fs::path& dest)>;
  struct Case {
    const char* name;
    Layout layout;
    bool fails_unpacking;
    bool installed;
  };
  const std::vector<Case> cases = {
      {"sound tree", [](const fs::path& d) { sound_tree(d, "0.2.0"); }, false, true},
      {"sound tree with a link inside it",
       [](const fs::path& d) {
         sound_tree(d, "0.2.0");
         fs::create_symlink("razozuz", d / "razozuz" / "bin" / "alias");
         fs::create_directories(d / "razozuz" / "share");
         fs::create_symlink("../bin", d / "razozuz" / "share" / "bin");
       },
       false, true},
      {"unpacking fails half-way", [](const fs::path& d) { write(d / "razozuz" / ".razozuz-tree", "Razozuz 0.2.0\n"); },
       true, false},
      {"a second top folder",
       [](const fs::path& d) {
         sound_tree(d, "0.2.0");
         write(d / "extra" / "file", "x");
       },
       false, false},
      {"another top folder name",
       [](const fs::path& d) {
         sound_tree(d, "0.2.0");
         fs::rename(d / "razozuz", d / "razozuz-0.2.0");
       },
       false, false},
      {"no marker",
       [](const fs::path& d) {
         sound_tree(d, "0.2.0");
         fs::remove(d / "razozuz" / ".razozuz-tree");
       },
       false, false},
      {"no program", [](const fs::path& d) { write(d / "razozuz" / ".razozuz-tree", "Razozuz 0.2.0\n"); }, false,
       false},
      {"program not executable",
       [](const fs::path& d) {
         sound_tree(d, "0.2.0");
         ::chmod((d / "razozuz" / "bin" / "razozuz").c_str(), 0644);
       },
       false, false},
      {"program is a link",
       [](const fs::path& d) {
         sound_tree(d, "0.2.0");
         fs::rename(d / "razozuz" / "bin" / "razozuz", d / "razozuz" / "bin" / "real");
         fs::create_symlink("real", d / "razozuz" / "bin" / "razozuz");
       },
       false, false},
      {"a link leaving the tree",
       [](const fs::path& d) {
         sound_tree(d, "0.2.0");
         fs::create_symlink("../../..", d / "razozuz" / "bin" / "up");
       },
       false, false},
      {"an absolute link",
       [](const fs::path& d) {
         sound_tree(d, "0.2.0");
         fs::create_symlink("/etc/passwd", d / "razozuz" / "passwd");
       },
       false, false},
      {"a special file",
       [](const fs::path& d) {
         sound_tree(d, "0.2.0");
         ::mkfifo((d / "razozuz" / "fifo").c_str(), 0600);
       },
       false, false},
  };
  for (const auto& c : cases) {
    test::TempDir root;
    fs::path lib = root.path() / "lib";
    fs::path tree = lib / "razozuz";
    sound_tree(lib, "0.1.15");
    write(tree / "only-in-old", "old");
    write(root.path() / "package.tar.xz", "archive bytes");

    Unpacker unpack = [&](const fs::path& archive, const fs::path& dest, const std::atomic<bool>&) -> Result<void> {
      EXPECT_EQ(archive, root.path() / "package.tar.xz");
      EXPECT_FALSE(fs::exists(dest)) << c.name;
      EXPECT_EQ(dest.parent_path(), lib) << c.name;
      fs::create_directories(dest);
      c.layout(dest);
      if (c.fails_unpacking) return fail("corrupt archive");
      return {};
    };
    TreeInstaller installer(tree, tree / "bin" / "razozuz", unpack);
    auto result = installer.install(root.path() / "package.tar.xz", "0.2.0");
    EXPECT_EQ(result.has_value(), c.installed) << c.name << (result ? "" : ": " + result.error());

    std::vector<std::string> beside;
    for (const auto& e : fs::directory_iterator(lib)) beside.push_back(e.path().filename().string());
    EXPECT_EQ(beside, std::vector<std::string>{"razozuz"}) << c.name;
    EXPECT_EQ(test::read_file(tree / ".razozuz-tree"), c.installed ? "Razozuz 0.2.0\n" : "Razozuz 0.1.15\n") << c.name;
    EXPECT_EQ(fs::exists(tree / "only-in-old"), !c.installed) << c.name;
  }
}

TEST(TreeInstaller, WithoutAnUnpackerNothingIsTouched) {
  test::TempDir root;
  fs::path tree = root.path() / "lib" / "razozuz";
  sound_tree(root.path() / "lib", "0.1.15");
  TreeInstaller installer(tree, tree / "bin" / "razozuz", nullptr);
  EXPECT_FALSE(installer.install(root.path() / "package.tar.xz", "0.2.0"));
  EXPECT_EQ(test::read_file(tree / ".razozuz-tree"), "Razozuz 0.1.15\n");
}

TEST(TreeInstaller, RemovesWhatAnUpdateCutShortLeftBesideTheTree) {
  test::TempDir root;
  fs::path lib = root.path() / "lib";
  sound_tree(lib, "0.1.15");
  sound_tree(lib / ".razozuz-update-0a1b2c", "0.2.0");
  write(lib / ".razozuz-update-dd" / "previous" / "x", "old");
  write(lib / "other-program" / "bin" / "tool", "kept", true);
  write(lib / "razozuz-notes.txt", "kept");
  TreeInstaller(lib / "razozuz", lib / "razozuz" / "bin" / "razozuz", nullptr).remove_leftovers();
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(lib)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"other-program", "razozuz", "razozuz-notes.txt"}));
  EXPECT_EQ(test::read_file(lib / "razozuz" / ".razozuz-tree"), "Razozuz 0.1.15\n");
}

// The restart starts the program at the installed path only once the process that asked for it
// has ended (so the new one can take the single-instance lock).
TEST(TreeInstaller, RestartsTheProgramOnceTheOldProcessHasEnded) {
  test::TempDir root;
  fs::path tree = root.path() / "lib" / "razozuz";
  fs::path marker = root.path() / "started";
  fs::path exited = root.path() / "exited";
  // The "new program": notes whether the old one had already ended when it started.
  write(tree / "bin" / "razozuz",
        "#!/bin/sh\nif [ -e '" + exited.string() + "' ]; then echo after; else echo before; fi > '" + marker.string() +
            ".part'\nmv '" + marker.string() + ".part' '" + marker.string() + "'\n",
        true);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    TreeInstaller installer(tree, tree / "bin" / "razozuz", nullptr);
    bool spawned = installer.restart_after_exit().has_value();
    // The old program goes on for a while before it ends.
    ::usleep(600 * 1000);
    std::ofstream(exited) << "x";
    ::_exit(spawned ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  for (int i = 0; i < 100 && !fs::exists(marker); ++i) ::usleep(100 * 1000);
  EXPECT_EQ(test::read_file(marker), "after\n");
}

TEST(TreeInstaller, TheRunningTestIsNoInstalledTree) {
  EXPECT_FALSE(TreeInstaller::for_running_program(nullptr));
  EXPECT_EQ(running_program_installer(nullptr), nullptr);
}

}  // namespace
}  // namespace rz::updater
