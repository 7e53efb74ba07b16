// On Windows a file the user made read-only carries FILE_ATTRIBUTE_READONLY; the secure file
// port reads it as a mode without the owner's write bit, and the configuration write then
// refuses the file as on Linux: neither replaced nor removed, not a byte changed.
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "config/storage/files.h"
#include "platform/windows/secure_fs.h"
#include "support/temp_dir.h"

namespace rz::config {
namespace {

namespace fs = std::filesystem;
using Opt = std::optional<std::string>;

void put(const fs::path& file, const std::string& bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << bytes;
}

bool read_only(const fs::path& file) {
  const DWORD attributes = GetFileAttributesW(file.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
}

// Takes the attribute away again at the end, so that the folder can be removed.
struct Writable {
  std::vector<fs::path> files;
  ~Writable() {
    for (const auto& file : files) SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
  }
};

TEST(WindowsConfigStorage, ReadOnlySettingsFilesAreRefused) {
  test::TempDir home;
  platform::WindowsSecureFs disk;
  const fs::path settings = home.path() / ".claude" / "settings.json";
  const fs::path other = home.path() / ".codex" / "config.toml";
  const Writable cleanup{{settings, other}};
  put(settings, "{\"a\":0}");
  put(other, "a = 0\n");
  ASSERT_TRUE(SetFileAttributesW(settings.c_str(), FILE_ATTRIBUTE_READONLY)) << GetLastError();

  auto info = disk.stat(settings).value();
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(info->mode & 0200, 0u);

  EXPECT_EQ(replace_file_checked(disk, settings, Opt("{\"a\":0}"), Opt("{\"a\":1}")).error(), WRITE_MESSAGE);
  EXPECT_EQ(replace_file_checked(disk, settings, Opt("{\"a\":0}"), std::nullopt).error(), WRITE_MESSAGE);
  // A plan stops before its first step, wherever in it the read-only file stands.
  std::vector<WritePlanEntry> plan = {{settings, Opt("{\"a\":0}"), Opt("{\"a\":1}")},
                                      {other, Opt("a = 0\n"), Opt("a = 1\n")}};
  EXPECT_EQ(apply_write_plan(disk, plan).error(), WRITE_MESSAGE);
  std::swap(plan[0], plan[1]);
  EXPECT_EQ(apply_write_plan(disk, plan).error(), WRITE_MESSAGE);

  EXPECT_EQ(test::read_file(settings), "{\"a\":0}");
  EXPECT_EQ(test::read_file(other), "a = 0\n");
  EXPECT_TRUE(read_only(settings));
  for (const auto& folder : {settings.parent_path(), other.parent_path()}) {
    for (const auto& entry : fs::directory_iterator(folder)) {
      EXPECT_TRUE(entry.path() == settings || entry.path() == other) << "left behind: " << entry.path();
    }
  }

  // Once the user takes the attribute away, the same write goes through.
  ASSERT_TRUE(SetFileAttributesW(settings.c_str(), FILE_ATTRIBUTE_NORMAL));
  EXPECT_TRUE(replace_file_checked(disk, settings, Opt("{\"a\":0}"), Opt("{\"a\":1}")));
  EXPECT_EQ(test::read_file(settings), "{\"a\":1}");
}

}  // namespace
}  // namespace rz::config
