// The installer-folder sweep on a real folder: age, names, links and the named mode.
#include <fstream>

#include "download/installer.h"
#include "download/sweep.h"
#include "support/fakes.h"
#include "support/file_state.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace rz::download {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Fixture with a real Installers folder whose entries get chosen ages. Ages are counted back from
// one fixed moment, now_, so a test that passes now_ to the sweep can check the limit to the
// second.
class Sweep : public ::testing::Test {
 protected:
  Sweep() {
    folders_.local_app_data_dir = home_.path() / "local";
    installers_ = home_.path() / "local" / "cc.razozuz.desktop" / "Installers";
    fs::create_directories(installers_);
  }
  // A file `age` old (negative: in the future).
  fs::path file(const fs::path& path, std::chrono::seconds age) {
    fs::create_directories(path.parent_path());
    // The temporary stream closes at the end of the statement. The time is set after that, since a
    // later write would make the file look new again.
    std::ofstream(path) << "installer";
    test::set_modified_time(path, now_ - age);
    return path;
  }
  fs::path folder(const std::string& name, std::chrono::seconds age) {
    fs::path p = installers_ / name;
    fs::create_directories(p);
    test::set_modified_time(p, now_ - age);
    return p;
  }
  // Creating or deleting an entry renews the folder's own modified time, so a test calls this
  // after it has put files inside.
  void age_folder(const fs::path& p, std::chrono::seconds age) { test::set_modified_time(p, now_ - age); }

  test::TempDir home_;
  test::FakeFolders folders_;
  fs::path installers_;
  fs::file_time_type now_ = fs::file_time_type::clock::now();
};

TEST_F(Sweep, StaleInstallersGoFreshOnesStay) {
  struct Case {
    std::string name;
    std::chrono::seconds age;
    bool deleted;
  };
  // The limit is one day and inclusive: 86399 s stays and 86400 s goes. The names that stay
  // despite their age have a suffix of five characters instead of six, or belong to a product the
  // sweep does not handle.
  const std::vector<Case> cases = {
      {"ChatGPT-x64-Q1w2E3.msix", 86399s, false},  {"ChatGPT-x64-Q1w2E3.msix", 86400s, true},
      {"ChatGPT-arm64-Q1w2E3.msix", 90000s, true}, {"WorkBuddy-Ab12Cd.exe", 200000s, true},
      {"WorkBuddy-Ab12Cd.exe", -3600s, false},  // modified in the future
      {"WorkBuddy-setup.exe", 200000s, false},     {"ChatGPT-x64-Q1w2E.msix", 200000s, false},
      {"Node-Ab12Cd.msi", 200000s, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name + " " + std::to_string(c.age.count()));
    // The folder is only 10 s old, so it can disappear only because its last installer was
    // deleted, not through its own age.
    fs::path staging = folder(".razozuz-abc123", 10s);
    fs::path installer = file(staging / c.name, c.age);
    age_folder(staging, 10s);
    sweep_installers(installers_, staging, std::nullopt, now_);
    EXPECT_EQ(!fs::exists(installer), c.deleted);
    EXPECT_EQ(!fs::exists(staging), c.deleted);  // the folder goes with its last installer
    // Clears a folder that was kept, so the next case starts with its own file alone.
    fs::remove_all(staging);
  }
}

TEST_F(Sweep, OnlyTheProgramsStagingFoldersDirectlyInsideTheInstallersFolder) {
  // Near misses of the folder pattern: seven characters after the dash, a capital letter, no
  // leading dot, and five characters.
  const std::vector<std::string> names = {".razozuz-abc1234", ".Razozuz-abc123", "razozuz-abc123", ".razozuz-abc12"};
  std::vector<fs::path> kept;
  // The files inside have a valid name and are long stale, so only the folder's name or place can
  // save them.
  for (const auto& name : names) kept.push_back(file(folder(name, 200000s) / "WorkBuddy-Ab12Cd.exe", 200000s));
  kept.push_back(file(installers_ / "sub" / ".razozuz-abc123" / "WorkBuddy-Ab12Cd.exe", 200000s));
  kept.push_back(file(installers_ / "WorkBuddy-Ab12Cd.exe", 200000s));

  // A staging-named link to a folder elsewhere, and an installer that is itself a link (where
  // links can be made: wine makes none).
  fs::path outside = file(home_.path() / "outside" / "WorkBuddy-Ab12Cd.exe", 200000s);
  const bool links = test::make_link(outside.parent_path(), installers_ / ".razozuz-link01");
  // Kept young so that it is not removed as an old empty folder where links cannot be made.
  fs::path linked = folder(".razozuz-ln0002", 10s);
  if (links) {
    ASSERT_TRUE(test::make_link(outside, linked / "ChatGPT-x64-Q1w2E3.msix"));
  }
  // The target of both links: it would be deleted if the sweep followed either of them.
  kept.push_back(outside);

  sweep_installers_at_startup(folders_);
  for (const auto& p : kept) EXPECT_TRUE(fs::exists(p)) << p;
  if (links) {
    // is_symlink looks at the link itself, so this proves that the links were left in place, not
    // just their target.
    EXPECT_TRUE(fs::is_symlink(linked / "ChatGPT-x64-Q1w2E3.msix"));
    EXPECT_TRUE(fs::is_symlink(installers_ / ".razozuz-link01"));
  }
}

TEST_F(Sweep, EmptyStagingFoldersGoOnceADayOld) {
  fs::path old_one = folder(".razozuz-old001", 86400s);
  // 86000 s is 400 s short of a day, enough room for the clock to move on while the test runs;
  // this sweep is not given now_.
  fs::path young = folder(".razozuz-new001", 86000s);
  fs::path busy = folder(".razozuz-busy01", 200000s);
  file(busy / "notes.txt", 200000s);  // not ours: stays, so the folder does
  // Writing notes.txt made the folder new again. It is aged once more so that its content, and not
  // its age, is what keeps it.
  age_folder(busy, 200000s);
  sweep_installers_at_startup(folders_);
  EXPECT_FALSE(fs::exists(old_one));
  EXPECT_TRUE(fs::exists(young));
  EXPECT_TRUE(fs::exists(busy / "notes.txt"));
}

TEST_F(Sweep, RemoveInstallerDeletesTheNamedOneWhateverItsAge) {
  fs::path staging = folder(".razozuz-Q1w2E3", 0s);
  fs::path mine = file(staging / "ChatGPT-arm64-Q1w2E3.msix", 0s);
  age_folder(staging, 0s);
  remove_installer(folders_, mine);
  EXPECT_FALSE(fs::exists(mine));
  // Named mode also takes the staging folder along once it is empty, even a brand-new one.
  EXPECT_FALSE(fs::exists(staging));

  fs::path two = folder(".razozuz-Two222", 0s);
  fs::path a = file(two / "WorkBuddy-aaaaaa.exe", 0s);
  // Stale enough for the age sweep, which shows that a call with a name does not sweep by age as
  // well.
  fs::path b = file(two / "WorkBuddy-bbbbbb.exe", 200000s);
  remove_installer(folders_, a);
  EXPECT_FALSE(fs::exists(a));
  EXPECT_TRUE(fs::exists(b));  // named mode touches only the named file
  EXPECT_TRUE(fs::exists(two));

  // Outside the installers folder nothing happens.
  fs::path downloads = file(home_.path() / "Downloads" / ".razozuz-abc123" / "WorkBuddy-Ab12Cd.exe", 0s);
  remove_installer(folders_, downloads);
  EXPECT_TRUE(fs::exists(downloads));
}

}  // namespace
}  // namespace rz::download
