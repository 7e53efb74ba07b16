// What the configuration write reads from POSIX permission bits: only the owner's write bit
// decides whether a file may be replaced, and a refused file keeps its mode.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "../storage_support.h"
#include "config/storage/files.h"

namespace rz::config::test {
namespace {

using Opt = std::optional<std::string>;

unsigned mode_of(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

class StorageModes : public ConfigHome {
 protected:
  fs::path a() { return home.path() / "cfg" / "a.json"; }
};

TEST_F(StorageModes, OnlyTheOwnersWriteBitCounts) {
  put(a(), "a0");
  ::chmod(a().c_str(), 0444);
  EXPECT_EQ(replace_file_checked(disk, a(), Opt("a0"), Opt("a1")).error(), WRITE_MESSAGE);
  EXPECT_EQ(mode_of(a()), 0444u);
  // Group or other write bits do not stand in for the owner's.
  ::chmod(a().c_str(), 0466);
  EXPECT_EQ(replace_file_checked(disk, a(), Opt("a0"), Opt("a1")).error(), WRITE_MESSAGE);
  ::chmod(a().c_str(), 0200);
  EXPECT_TRUE(replace_file_checked(disk, a(), Opt("a0"), Opt("a1")));
  EXPECT_EQ(mode_of(a()), 0600u);
}

TEST_F(StorageModes, AWriteLeavesOwnerOnlyModesAndNoChangeLeavesTheModeAlone) {
  put(a(), "old");
  ::chmod(a().c_str(), 0644);
  ASSERT_TRUE(replace_file_checked(disk, a(), Opt("old"), Opt("new")));
  EXPECT_EQ(mode_of(a()), 0600u);
  ::chmod(a().c_str(), 0644);
  ASSERT_TRUE(replace_file_checked(disk, a(), Opt("new"), Opt("new")));
  EXPECT_EQ(mode_of(a()), 0644u);
}

}  // namespace
}  // namespace rz::config::test
