#include "archive/unpack.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <fstream>

#include "support/run.h"
#include "support/tar_xz.h"
#include "support/temp_dir.h"

namespace rz::archive {
namespace {

namespace fs = std::filesystem;
using test::TarItem;

struct Case {
  const char* what;
  std::vector<TarItem> items;
  bool ok;
  ArchiveErrorKind kind = ArchiveErrorKind::Unsafe;
};

// Whatever an archive holds, nothing may appear beside the destination folder.
void expect_nothing_outside(const fs::path& root, const fs::path& dest) {
  for (const auto& e : fs::directory_iterator(root)) {
    EXPECT_TRUE(e.path() == dest || e.path().filename() == "in.tar.xz") << e.path();
  }
}

TEST(UnpackTarXz, EntriesAreUnpackedOrRefused) {
  const std::string long_name = "node/" + std::string(150, 'a') + "/" + std::string(120, 'b') + ".txt";
  std::vector<Case> cases = {
      {"plain files, folders and an in-tree link",
       {{TarItem::Dir, "node", "", 0755},
        {TarItem::File, "node/bin/node", "#!/bin/sh\n", 0755},
        {TarItem::File, "node/lib/a.js", "a", 0644},
        {TarItem::Symlink, "node/bin/npm", "../lib/a.js"}},
       true},
      {"pax long names", {{TarItem::File, long_name, "x", 0644, true}}, true},
      {"GNU long names", {{TarItem::File, long_name, "x", 0644, false, true}}, true},
      {"in-tree hard link", {{TarItem::File, "a", "1"}, {TarItem::Hardlink, "b", "a"}}, true},
      {"a ./ entry for the folder itself", {{TarItem::Dir, "./"}, {TarItem::File, "./bin/x", "1", 0755}}, true},
      {"a file named .", {{TarItem::File, ".", "1"}}, false},
      {"absolute name", {{TarItem::File, "/tmp/evil", "x"}}, false},
      {"dot-dot component", {{TarItem::File, "node/../../evil", "x"}}, false},
      {"leading dot-dot", {{TarItem::File, "../evil", "x"}}, false},
      {"dot-dot in a pax name", {{TarItem::File, "../evil", "x", 0644, true}}, false},
      {"link to /etc", {{TarItem::Symlink, "etc", "/etc"}}, false},
      {"link climbing out", {{TarItem::Dir, "d"}, {TarItem::Symlink, "d/up", "../../x"}}, false},
      {"file written through a link", {{TarItem::Symlink, "l", "d"}, {TarItem::File, "l/x", "x"}}, false},
      {"link chain leaving the tree", {{TarItem::Symlink, "a", "."}, {TarItem::Symlink, "b", "a/a/../.."}}, false},
      {"hard link outside", {{TarItem::Hardlink, "h", "/etc/passwd"}}, false},
      {"hard link climbing out", {{TarItem::Hardlink, "h", "../x"}}, false},
      {"hard link to a link", {{TarItem::Symlink, "l", "x"}, {TarItem::Hardlink, "h", "l"}}, false},
      {"fifo", {{TarItem::Fifo, "pipe"}}, false},
      {"same name twice", {{TarItem::File, "a", "1"}, {TarItem::Symlink, "a", "b"}}, false},
      {"backslash", {{TarItem::File, "a\\..\\..\\x", "1"}}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir tmp;
    fs::path archive = tmp.path() / "in.tar.xz";
    fs::path dest = tmp.path() / "out";
    test::write_tar_xz(archive, c.items);
    auto r = unpack_tar_xz(archive, dest);
    EXPECT_EQ(r.has_value(), c.ok) << (r ? "" : r.error().detail);
    if (!r) {
      EXPECT_EQ(r.error().kind, c.kind);
      EXPECT_FALSE(fs::exists(dest)) << "a refused archive leaves nothing";
    }
    expect_nothing_outside(tmp.path(), dest);
  }
}

TEST(UnpackTarXz, KeepsContentModesAndLinks) {
  test::TempDir tmp;
  fs::path archive = tmp.path() / "in.tar.xz";
  std::string big(300000, 'z');
  test::write_tar_xz(archive, {{TarItem::File, "bin/node", "#!/bin/sh\necho v1\n", 0775},
                               {TarItem::File, "lib/big", big, 0600},
                               {TarItem::Symlink, "bin/npm", "../lib/big"},
                               {TarItem::Hardlink, "lib/copy", "lib/big"}});
  fs::path dest = tmp.path() / "out";
  ASSERT_TRUE(unpack_tar_xz(archive, dest));
  EXPECT_EQ(test::read_file(dest / "bin/node"), "#!/bin/sh\necho v1\n");
  EXPECT_EQ(test::read_file(dest / "lib/big"), big);
  EXPECT_EQ(test::read_file(dest / "lib/copy"), big);
  EXPECT_EQ(fs::read_symlink(dest / "bin/npm"), "../lib/big");
  EXPECT_EQ(test::read_file(dest / "bin/npm"), big);
  struct stat st {};
  ASSERT_EQ(::stat((dest / "bin/node").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);
  ASSERT_EQ(::stat((dest / "lib/big").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST(UnpackTarXz, RefusesBrokenInputAndExistingFolders) {
  test::TempDir tmp;
  fs::path dest = tmp.path() / "out";
  // Not xz at all.
  fs::path junk = tmp.write("junk.tar.xz", "this is not xz");
  auto r = unpack_tar_xz(junk, dest);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, ArchiveErrorKind::Corrupt);
  EXPECT_FALSE(fs::exists(dest));

  // A stream cut in the middle of a file's content.
  std::string tar = test::tar_bytes({{TarItem::File, "a", std::string(5000, 'a')}});
  std::string cut = test::xz_compress(tar.substr(0, 2048));
  fs::path truncated = tmp.write("cut.tar.xz", cut);
  r = unpack_tar_xz(truncated, dest);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, ArchiveErrorKind::Corrupt);

  // A header whose checksum does not add up.
  tar[0] = 'b';
  r = unpack_tar_xz(tmp.write("sum.tar.xz", test::xz_compress(tar)), dest);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, ArchiveErrorKind::Corrupt);

  // The destination must be new.
  fs::path good = tmp.path() / "good.tar.xz";
  test::write_tar_xz(good, {{TarItem::File, "a", "1"}});
  fs::create_directory(dest);
  tmp.write("out/keep", "mine");
  r = unpack_tar_xz(good, dest);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, ArchiveErrorKind::Io);
  EXPECT_EQ(tmp.read("out/keep"), "mine");
}

// Archives as GNU tar writes them, in its own format and in pax, with the "./" entry that
// `tar -C dir .` starts with.
TEST(UnpackTarXz, ReadsWhatGnuTarWrites) {
  test::TempDir tmp;
  const std::string deep = std::string(120, 'd') + "/" + std::string(90, 'e');
  tmp.write("tree/" + deep + "/file.txt", "deep");
  fs::path tool = tmp.write("tree/bin/tool", "#!/bin/sh\necho tool\n");
  fs::permissions(tool, fs::perms(0755));
  fs::create_symlink("../" + deep + "/file.txt", tmp.path() / "tree/bin/link");
  for (const char* format : {"gnu", "pax"}) {
    SCOPED_TRACE(format);
    fs::path archive = tmp.path() / (std::string(format) + ".tar.xz");
    auto made = test::run("/bin/sh", {"-c", "tar --format=" + std::string(format) + " -cJf '" + archive.string() +
                                                "' -C '" + (tmp.path() / "tree").string() + "' . && echo ok"});
    ASSERT_EQ(made.out, "ok\n");
    fs::path dest = tmp.path() / (std::string("out-") + format);
    auto r = unpack_tar_xz(archive, dest);
    ASSERT_TRUE(r) << r.error().detail;
    EXPECT_EQ(test::read_file(dest / deep / "file.txt"), "deep");
    EXPECT_EQ(test::read_file(dest / "bin/link"), "deep");
    EXPECT_EQ(test::run(dest / "bin/tool", {}).out, "tool\n");
  }
}

TEST(UnpackTarXz, StopsWhenCancelled) {
  test::TempDir tmp;
  fs::path archive = tmp.path() / "in.tar.xz";
  test::write_tar_xz(archive, {{TarItem::File, "a", "1"}});
  std::atomic<bool> cancel{true};
  auto r = unpack_tar_xz(archive, tmp.path() / "out", &cancel);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, ArchiveErrorKind::Cancelled);
  EXPECT_FALSE(fs::exists(tmp.path() / "out"));
}

}  // namespace
}  // namespace rz::archive
