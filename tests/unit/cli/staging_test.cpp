#include <gtest/gtest.h>

#include "cli/staging.h"

#include <cctype>
#include <fstream>
#include <sstream>
#include "cli_fixture.h"
#include "platform/owner_file.h"
#include "platform/process.h"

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
  ASSERT_TRUE(swap_staged_install(world.layout, world.staged("1.0.0"), catalog::AppId("codex"), false));
  EXPECT_NE(world.installed_output().find("1.0.0"), std::string::npos);
  EXPECT_TRUE(fs::is_symlink(world.prefix / "bin/codex"));
  EXPECT_TRUE(world.staging_folders().empty());

  ASSERT_TRUE(swap_staged_install(world.layout, world.staged("2.0.0"), catalog::AppId("codex"), true));
  EXPECT_NE(world.installed_output().find("2.0.0"), std::string::npos);
  EXPECT_TRUE(fs::exists(world.prefix / "bin/codex"));  // the link resolves in its new place
  EXPECT_TRUE(world.staging_folders().empty());
}

TEST(Swap, RefusesForeignFilesBeforeMovingAnything) {
  {
    SwapWorld world;  // a package folder left by something else, no previous install
    fs::create_directories(world.prefix / "lib/node_modules/@openai/codex");
    auto result = swap_staged_install(world.layout, world.staged("1.0.0"), catalog::AppId("codex"), false);
    EXPECT_EQ(result, fail(FOREIGN_FILES_MESSAGE));
    EXPECT_TRUE(world.staging_folders().empty());
  }
  {
    SwapWorld world;  // the command belongs to another package
    write_npm_install(world.prefix, "other-package", "codex", "9.9.9");
    fs::create_directories(world.prefix / "lib/node_modules/@openai/codex");
    auto result = swap_staged_install(world.layout, world.staged("1.0.0"), catalog::AppId("codex"), true);
    EXPECT_EQ(result, fail(FOREIGN_FILES_MESSAGE));
    EXPECT_TRUE(fs::is_symlink(world.prefix / "bin/codex"));
    EXPECT_EQ(fs::read_symlink(world.prefix / "bin/codex"), "../lib/node_modules/other-package/cli.js");
  }
  {
    SwapWorld world;  // the package target is a link
    fs::create_directories(world.prefix / "lib/node_modules/@openai");
    fs::create_symlink(world.dir.path(), world.prefix / "lib/node_modules/@openai/codex");
    EXPECT_EQ(swap_staged_install(world.layout, world.staged("1.0.0"), catalog::AppId("codex"), true),
              fail(FOREIGN_FILES_MESSAGE));
  }
  {
    SwapWorld world;  // npm left no command
    auto staging = world.staged("1.0.0");
    fs::remove(staging.dir() / "bin/codex");
    EXPECT_EQ(swap_staged_install(world.layout, std::move(staging), catalog::AppId("codex"), false),
              fail(VERIFY_FAILED_MESSAGE));
  }
}

TEST(Swap, AFailedMoveIsUndone) {
  SwapWorld world;
  ASSERT_TRUE(swap_staged_install(world.layout, world.staged("1.0.0"), catalog::AppId("codex"), false));
  FailingRenames renames;
  renames.fail_at = 4;  // the new command onto its place, after both backups were made
  auto result = swap_staged_install(world.layout, world.staged("2.0.0"), catalog::AppId("codex"), true, renames);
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
    ASSERT_TRUE(swap_staged_install(world.layout, world.staged("1.0.0"), catalog::AppId("codex"), false));
    FailingRenames renames;
    renames.fail_at = failing;
    auto result = swap_staged_install(world.layout, world.staged("2.0.0"), catalog::AppId("codex"), true, renames);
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

  ASSERT_TRUE(swap_staged_install(windows, staged("1.0.0", true), catalog::AppId("codex"), false));
  EXPECT_EQ(installed(), "1.0.0");
  for (const auto& shim : windows.shim_names("codex")) EXPECT_TRUE(fs::is_regular_file(prefix / shim)) << shim;

  // An update where the ".ps1" target is missing: it is simply created.
  fs::remove(prefix / "codex.ps1");
  ASSERT_TRUE(swap_staged_install(windows, staged("2.0.0", true), catalog::AppId("codex"), true));
  EXPECT_EQ(installed(), "2.0.0");
  EXPECT_TRUE(fs::is_regular_file(prefix / "codex.ps1"));

  // A staging folder without the ".ps1" shim, and a ".cmd" of another package: refused, untouched.
  EXPECT_EQ(swap_staged_install(windows, staged("3.0.0", false), catalog::AppId("codex"), true),
            fail(VERIFY_FAILED_MESSAGE));
  std::ofstream(prefix / "codex.cmd", std::ios::trunc) << shim_text("other");
  EXPECT_EQ(swap_staged_install(windows, staged("3.0.0", true), catalog::AppId("codex"), true),
            fail(FOREIGN_FILES_MESSAGE));
  EXPECT_EQ(installed(), "2.0.0");
  for (const auto& entry : fs::directory_iterator(prefix / "node_modules")) {
    EXPECT_NE(entry.path().filename().string().rfind(".razozuz-", 0), 0u) << entry.path();
  }
}

TEST(Swap, AnIncompleteUndoKeepsTheStagingFolder) {
  SwapWorld world;
  ASSERT_TRUE(swap_staged_install(world.layout, world.staged("1.0.0"), catalog::AppId("codex"), false));
  FailingRenames renames;
  renames.fail_at = 4;
  renames.fail_after = true;  // the undo's renames fail too
  auto result = swap_staged_install(world.layout, world.staged("2.0.0"), catalog::AppId("codex"), true, renames);
  ASSERT_FALSE(result);
  auto kept = world.staging_folders();
  ASSERT_EQ(kept.size(), 1u);
  auto kept_dir = world.layout.modules_dir(world.prefix) / kept[0];
  EXPECT_EQ(result.error(), std::string(SWAP_INTERRUPTED_PREFIX) + kept_dir.string());
  EXPECT_TRUE(fs::exists(kept_dir / "previous-1") || fs::is_symlink(kept_dir / "previous-1"));
  EXPECT_TRUE(backups_remain(kept_dir, 0, 1));
}

TEST(Staging, RecordsThisProcessAsItsOwner) {
  SwapWorld world;
  auto staging = create_staging(world.layout, world.prefix);
  ASSERT_TRUE(staging);
  auto owner = platform::parse_owner_record(rz::test::read_file(staging->dir() / platform::OWNER_FILE));
  ASSERT_TRUE(owner);
  auto self = platform::current_process();
  EXPECT_EQ(owner->pid, self.pid);
  EXPECT_EQ(owner->start, self.start);
  EXPECT_FALSE(self.start.empty());
}

TEST(Staging, OwnerRecordsReadBackOnlyWhole) {
  platform::ProcessIdentity owner{4242, "boot/123"};
  auto text = platform::owner_record(owner);
  auto back = platform::parse_owner_record(text);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->pid, 4242u);
  EXPECT_EQ(back->start, "boot/123");
  for (std::string bad :
       {std::string(), text.substr(0, text.size() - 1), text + "more\n",
        std::string("razozuz staging owner\n0\nboot/1\n"), std::string("razozuz staging owner\n12x\nboot/1\n"),
        std::string("razozuz staging owner\n12\n\n"), std::string("other\n12\nboot/1\n")}) {
    EXPECT_FALSE(platform::parse_owner_record(bad)) << bad;
  }
}

// Which staging folders an install takes away: only those of programs that ended.
TEST(Staging, RemovesOnlyFoldersLeftByEndedPrograms) {
  const auto self = platform::current_process();
  ASSERT_FALSE(self.start.empty());
  const std::string boot = self.start.substr(0, self.start.find('/'));
  const std::string record_self = platform::owner_record(self);
  // The same id started at another time: the id now belongs to this process, not the owner.
  const std::string record_reused = platform::owner_record({self.pid, boot + "/1"});
  const std::string record_earlier_boot = platform::owner_record({self.pid, "an-earlier-boot/" + self.start});
  const std::string record_free_id = platform::owner_record({4194305, boot + "/1"});  // above any pid_max
  const std::string record_untellable = platform::owner_record({self.pid, "unknown"});
  struct Case {
    const char* name;
    const char* folder;
    std::optional<std::string> record;  // the owner file's text, or none
    bool old;                           // last changed beyond the stale age
    bool backups;                       // holds a "previous-1"
    bool removed;
  };
  const std::vector<Case> cases = {
      {"owner runs", ".razozuz-Live01", record_self, true, false, false},
      {"id reused by another process", ".razozuz-Reuse1", record_reused, false, false, true},
      {"owner of an earlier boot", ".razozuz-Boot01", record_earlier_boot, false, false, true},
      {"owner id free", ".razozuz-Free01", record_free_id, false, false, true},
      {"owner cannot be told", ".razozuz-Tell01", record_untellable, true, false, false},
      {"owner ended, backups inside", ".razozuz-Back01", record_reused, true, true, false},
      {"no record, young", ".razozuz-Young1", std::nullopt, false, false, false},
      {"no record, old", ".razozuz-Old001", std::nullopt, true, false, true},
      {"unreadable record, young", ".razozuz-Junk01", std::string("junk"), false, false, false},
      {"unreadable record, old", ".razozuz-Junk02", std::string("junk"), true, false, true},
      {"not a staging name", ".razozuz-abc", record_reused, true, false, false},
      {"not a staging name either", "razozuz-Abc123", record_reused, true, false, false},
  };
  rz::test::TempDir dir;
  const fs::path modules = dir.path() / "node_modules";
  fs::create_directories(modules);
  const auto now = fs::file_time_type::clock::now();
  for (const auto& c : cases) {
    fs::path folder = modules / c.folder;
    fs::create_directories(folder / "lib/node_modules/@openai/codex");
    if (c.record) std::ofstream(folder / platform::OWNER_FILE, std::ios::binary) << *c.record;
    if (c.backups) std::ofstream(folder / "previous-1") << "earlier";
    fs::last_write_time(folder, c.old ? now - platform::UNOWNED_FOLDER_AGE - std::chrono::hours(1) : now);
  }
  // A link named like a staging folder, to a folder an ended program left: neither goes.
  fs::path target = dir.path() / "elsewhere";
  fs::create_directories(target);
  std::ofstream(target / platform::OWNER_FILE, std::ios::binary) << record_reused;
  fs::create_directory_symlink(target, modules / ".razozuz-Link01");
  // An owner record that is a link to a record of an ended owner counts as no record.
  fs::create_directories(modules / ".razozuz-LinkRc");
  fs::create_symlink(target / platform::OWNER_FILE, modules / ".razozuz-LinkRc" / platform::OWNER_FILE);

  remove_stale_stagings(modules, now);

  for (const auto& c : cases) {
    EXPECT_EQ(!fs::exists(modules / c.folder), c.removed) << c.name;
  }
  EXPECT_TRUE(fs::is_symlink(modules / ".razozuz-Link01"));
  EXPECT_TRUE(fs::exists(target / platform::OWNER_FILE));
  EXPECT_TRUE(fs::exists(modules / ".razozuz-LinkRc")) << "young, and its record is not read through the link";
}

}  // namespace
}  // namespace rz::cli
