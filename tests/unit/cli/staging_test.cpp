#include <gtest/gtest.h>

#include "cli/staging.h"

#include <cctype>
#include <fstream>
#include <sstream>
#include "cli_fixture.h"

namespace rz::cli {
namespace {

namespace fs = std::filesystem;
using test::write_npm_install;

// Fails the rename with the given number (counted from 1), or every rename from it on.
class FailingRenames : public SwapFiles {
 public:
  int fail_at = 0;
  bool fail_after = false;
  int count = 0;
  std::error_code rename(const fs::path& from, const fs::path& to) override {
    ++count;
    if (count == fail_at || (fail_after && count > fail_at && fail_at > 0)) {
      return std::make_error_code(std::errc::device_or_resource_busy);
    }
    return SwapFiles::rename(from, to);
  }
};

struct SwapWorld {
  rz::test::TempDir dir;
  LinuxLayout layout;
  fs::path prefix = dir.path() / "prefix";

  Staging staged(const std::string& output) {
    auto staging = create_staging(layout, prefix);
    EXPECT_TRUE(staging);
    write_npm_install(staging->dir(), "@openai/codex", "codex", output);
    return std::move(*staging);
  }
  std::string installed_output() {
    std::ifstream in(prefix / "lib/node_modules/@openai/codex/cli.js");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  std::vector<std::string> staging_folders() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(layout.modules_dir(prefix))) {
      auto name = entry.path().filename().string();
      if (name.rfind(".razozuz-", 0) == 0) names.push_back(name);
    }
    return names;
  }
};

TEST(Staging, NameAndOwnership) {
  SwapWorld world;
  fs::path dir;
  {
    auto staging = create_staging(world.layout, world.prefix);
    ASSERT_TRUE(staging);
    dir = staging->dir();
    auto name = dir.filename().string();
    ASSERT_EQ(name.size(), 15u);
    EXPECT_EQ(name.substr(0, 9), ".razozuz-");
    for (char c : name.substr(9)) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << name;
    EXPECT_TRUE(fs::is_directory(dir));
  }
  EXPECT_FALSE(fs::exists(dir));
  EXPECT_TRUE(fs::is_directory(world.layout.modules_dir(world.prefix)));
}

TEST(Swap, FirstInstallThenUpdate) {
  SwapWorld world;
  ASSERT_TRUE(swap_staged_install(world.layout, world.staged("1.0.0"), "codex", false));
  EXPECT_NE(world.installed_output().find("1.0.0"), std::string::npos);
  EXPECT_TRUE(fs::is_symlink(world.prefix / "bin/codex"));
  EXPECT_TRUE(world.staging_folders().empty());

  ASSERT_TRUE(swap_staged_install(world.layout, world.staged("2.0.0"), "codex", true));
  EXPECT_NE(world.installed_output().find("2.0.0"), std::string::npos);
  EXPECT_TRUE(fs::exists(world.prefix / "bin/codex"));  // the link resolves in its new place
  EXPECT_TRUE(world.staging_folders().empty());
}

TEST(Swap, RefusesForeignFilesBeforeMovingAnything) {
  {
    SwapWorld world;  // a package folder left by something else, no previous install
    fs::create_directories(world.prefix / "lib/node_modules/@openai/codex");
    auto result = swap_staged_install(world.layout, world.staged("1.0.0"), "codex", false);
    EXPECT_EQ(result, fail(FOREIGN_FILES_MESSAGE));
    EXPECT_TRUE(world.staging_folders().empty());
  }
  {
    SwapWorld world;  // the command belongs to another package
    write_npm_install(world.prefix, "other-package", "codex", "9.9.9");
    fs::create_directories(world.prefix / "lib/node_modules/@openai/codex");
    auto result = swap_staged_install(world.layout, world.staged("1.0.0"), "codex", true);
    EXPECT_EQ(result, fail(FOREIGN_FILES_MESSAGE));
    EXPECT_TRUE(fs::is_symlink(world.prefix / "bin/codex"));
    EXPECT_EQ(fs::read_symlink(world.prefix / "bin/codex"), "../lib/node_modules/other-package/cli.js");
  }
  {
    SwapWorld world;  // the package target is a link
    fs::create_directories(world.prefix / "lib/node_modules/@openai");
    fs::create_symlink(world.dir.path(), world.prefix / "lib/node_modules/@openai/codex");
    EXPECT_EQ(swap_staged_install(world.layout, world.staged("1.0.0"), "codex", true), fail(FOREIGN_FILES_MESSAGE));
  }
  {
    SwapWorld world;  // npm left no command
    auto staging = world.staged("1.0.0");
    fs::remove(staging.dir() / "bin/codex");
    EXPECT_EQ(swap_staged_install(world.layout, std::move(staging), "codex", false), fail(VERIFY_FAILED_MESSAGE));
  }
}

TEST(Swap, AFailedMoveIsUndone) {
  SwapWorld world;
  ASSERT_TRUE(swap_staged_install(world.layout, world.staged("1.0.0"), "codex", false));
  FailingRenames renames;
  renames.fail_at = 4;  // the new command onto its place, after both backups were made
  auto result = swap_staged_install(world.layout, world.staged("2.0.0"), "codex", true, renames);
  EXPECT_EQ(result, fail(SWAP_FAILED_MESSAGE));
  EXPECT_NE(world.installed_output().find("1.0.0"), std::string::npos);
  EXPECT_TRUE(fs::exists(world.prefix / "bin/codex"));
  EXPECT_TRUE(world.staging_folders().empty());
}

// Whichever rename fails, the undo puts the earlier install back and the staging folder goes.
TEST(Swap, EachFailedRenameIsUndone) {
  // Renames: 1 package to backup, 2 new package in, 3 command to backup, 4 new command in.
  for (int failing = 1; failing <= 4; ++failing) {
    SCOPED_TRACE(failing);
    SwapWorld world;
    ASSERT_TRUE(swap_staged_install(world.layout, world.staged("1.0.0"), "codex", false));
    FailingRenames renames;
    renames.fail_at = failing;
    auto result = swap_staged_install(world.layout, world.staged("2.0.0"), "codex", true, renames);
    EXPECT_EQ(result, fail(SWAP_FAILED_MESSAGE));
    EXPECT_NE(world.installed_output().find("1.0.0"), std::string::npos);
    ASSERT_TRUE(fs::is_symlink(world.prefix / "bin/codex"));
    EXPECT_EQ(fs::read_symlink(world.prefix / "bin/codex"), "../lib/node_modules/@openai/codex/cli.js");
    EXPECT_TRUE(world.staging_folders().empty());
  }
}

TEST(BackupsRemain, CountsEveryEntryOfTheRange) {
  rz::test::TempDir dir;
  EXPECT_FALSE(backups_remain(dir.path(), 0, 3));
  dir.write("previous-4", "outside the range");
  dir.write("previous-x", "not a number");
  EXPECT_FALSE(backups_remain(dir.path(), 0, 3));
  // The backup of a relative command link dangles in the staging folder and still counts.
  fs::create_symlink("../lib/node_modules/@openai/codex/cli.js", dir.path() / "previous-1");
  EXPECT_TRUE(backups_remain(dir.path(), 0, 3));
  EXPECT_FALSE(backups_remain(dir.path(), 2, 3));
  fs::create_directories(dir.path() / "previous-3");
  EXPECT_TRUE(backups_remain(dir.path(), 2, 3));
}

// The Windows swap moves the package folder and three shims; it runs on any file system.
TEST(Swap, WindowsShimsAreCheckedAndSwappedToo) {
  rz::test::TempDir dir;
  WindowsLayout windows;
  const fs::path prefix = dir.path() / "npm";
  auto shim_text = [](const std::string& package) {
    return "@\"%~dp0\\node_modules\\" + package + "\\bin\\codex.js\" %*\r\n";
  };
  auto staged = [&](const std::string& version, bool with_ps1) {
    auto staging = create_staging(windows, prefix);
    EXPECT_TRUE(staging);
    auto pkg = windows.modules_dir(staging->dir()) / "@openai/codex";
    fs::create_directories(pkg);
    std::ofstream(pkg / "version.txt") << version;
    for (const auto& shim : windows.shim_names("codex")) {
      if (shim == "codex.ps1" && !with_ps1) continue;
      std::ofstream(staging->dir() / shim) << shim_text("@openai\\codex");
    }
    return std::move(*staging);
  };
  auto installed = [&] {
    std::ifstream in(prefix / "node_modules/@openai/codex/version.txt");
    std::string text;
    in >> text;
    return text;
  };

  ASSERT_TRUE(swap_staged_install(windows, staged("1.0.0", true), "codex", false));
  EXPECT_EQ(installed(), "1.0.0");
  for (const auto& shim : windows.shim_names("codex")) EXPECT_TRUE(fs::is_regular_file(prefix / shim)) << shim;

  // An update where the ".ps1" target is missing: it is simply created.
  fs::remove(prefix / "codex.ps1");
  ASSERT_TRUE(swap_staged_install(windows, staged("2.0.0", true), "codex", true));
  EXPECT_EQ(installed(), "2.0.0");
  EXPECT_TRUE(fs::is_regular_file(prefix / "codex.ps1"));

  // A staging folder without the ".ps1" shim, and a ".cmd" of another package: refused, untouched.
  EXPECT_EQ(swap_staged_install(windows, staged("3.0.0", false), "codex", true), fail(VERIFY_FAILED_MESSAGE));
  std::ofstream(prefix / "codex.cmd", std::ios::trunc) << shim_text("other");
  EXPECT_EQ(swap_staged_install(windows, staged("3.0.0", true), "codex", true), fail(FOREIGN_FILES_MESSAGE));
  EXPECT_EQ(installed(), "2.0.0");
  for (const auto& entry : fs::directory_iterator(prefix / "node_modules")) {
    EXPECT_NE(entry.path().filename().string().rfind(".razozuz-", 0), 0u) << entry.path();
  }
}

TEST(Swap, AnIncompleteUndoKeepsTheStagingFolder) {
  SwapWorld world;
  ASSERT_TRUE(swap_staged_install(world.layout, world.staged("1.0.0"), "codex", false));
  FailingRenames renames;
  renames.fail_at = 4;
  renames.fail_after = true;  // the undo's renames fail too
  auto result = swap_staged_install(world.layout, world.staged("2.0.0"), "codex", true, renames);
  ASSERT_FALSE(result);
  auto kept = world.staging_folders();
  ASSERT_EQ(kept.size(), 1u);
  auto kept_dir = world.layout.modules_dir(world.prefix) / kept[0];
  EXPECT_EQ(result.error(), std::string(SWAP_INTERRUPTED_PREFIX) + kept_dir.string());
  EXPECT_TRUE(fs::exists(kept_dir / "previous-1") || fs::is_symlink(kept_dir / "previous-1"));
  EXPECT_TRUE(backups_remain(kept_dir, 0, 1));
}

}  // namespace
}  // namespace rz::cli
