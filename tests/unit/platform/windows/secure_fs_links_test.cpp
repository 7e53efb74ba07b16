// What WindowsSecureFs must never open as a file of its own: a symbolic link, a junction
// (both name-surrogate reparse points) and a device. Each is made for real in the test folder
// and every operation that could read, replace or lock through it is tried on it. wine (8.0)
// makes neither kind of link: its CreateSymbolicLinkW answers success and makes nothing, and
// FSCTL_SET_REPARSE_POINT answers ERROR_NOT_SUPPORTED; there those two tests skip, and what
// tells a link apart from the attributes and the reparse tag is checked on its own.
#include <gtest/gtest.h>

#include <windows.h>

#include <winioctl.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/windows/secure_fs.h"
#include "support/temp_dir.h"

namespace rz::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A mount-point reparse point points the folder `junction` at `target` (what "mklink /J" does).
bool make_junction(const fs::path& junction, const fs::path& target) {
  if (!CreateDirectoryW(junction.c_str(), nullptr)) return false;
  const std::wstring substitute = L"\\??\\" + target.wstring();
  const std::wstring print = target.wstring();
  // REPARSE_DATA_BUFFER's mount-point form (ntifs.h): the tag and sizes, then the offsets and
  // lengths of both names in bytes, then the names, each ended by a zero.
  const std::size_t names = (substitute.size() + 1 + print.size() + 1) * sizeof(wchar_t);
  std::vector<std::byte> buffer(8 + 8 + names);
  auto put16 = [&](std::size_t at, std::size_t value) {
    const auto v = static_cast<std::uint16_t>(value);
    std::memcpy(buffer.data() + at, &v, sizeof v);
  };
  const DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
  std::memcpy(buffer.data(), &tag, sizeof tag);
  put16(4, 8 + names);                                   // ReparseDataLength
  put16(8, 0);                                           // SubstituteNameOffset
  put16(10, substitute.size() * sizeof(wchar_t));        // SubstituteNameLength
  put16(12, (substitute.size() + 1) * sizeof(wchar_t));  // PrintNameOffset
  put16(14, print.size() * sizeof(wchar_t));             // PrintNameLength
  std::memcpy(buffer.data() + 16, substitute.c_str(), (substitute.size() + 1) * sizeof(wchar_t));
  std::memcpy(buffer.data() + 16 + (substitute.size() + 1) * sizeof(wchar_t), print.c_str(),
              (print.size() + 1) * sizeof(wchar_t));
  HANDLE folder = CreateFileW(junction.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (folder == INVALID_HANDLE_VALUE) return false;
  DWORD returned = 0;
  const BOOL set = DeviceIoControl(folder, FSCTL_SET_REPARSE_POINT, buffer.data(), static_cast<DWORD>(buffer.size()),
                                   nullptr, 0, &returned, nullptr);
  CloseHandle(folder);
  return set != 0;
}

bool make_symlink(const fs::path& link, const fs::path& target, bool folder) {
  DWORD flags = SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE | (folder ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0);
  return CreateSymbolicLinkW(link.c_str(), target.c_str(), flags) != 0;
}

std::string bytes_of(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class WindowsSecureFsLinks : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ofstream(target_file(), std::ios::binary) << "target";
    fs::create_directory(target_folder());
    std::ofstream(target_folder() / "inside", std::ios::binary) << "inside";
    std::ofstream(regular(), std::ios::binary) << "regular";
  }
  fs::path target_file() const { return dir.path() / "target.json"; }
  fs::path target_folder() const { return dir.path() / "target-folder"; }
  fs::path regular() const { return dir.path() / "regular.json"; }

  // Every refusal a link owes, whatever it points at; its target keeps its bytes.
  void expect_refused_as_link(const fs::path& link) {
    auto info = files.stat(link);
    ASSERT_TRUE(info.has_value());
    ASSERT_TRUE(info->has_value());
    EXPECT_EQ((*info)->kind, EntryKind::Link);
    auto read = files.read_file(link);
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error().kind, FsErrorKind::NotRegular);
    auto replaced = files.replace_file(link, "replaced", FileMode::OwnerOnly);
    ASSERT_FALSE(replaced.has_value());
    EXPECT_EQ(replaced.error().kind, FsErrorKind::NotRegular);
    // Anything at the path, a link included, counts as there.
    auto written = files.write_new_file(link, "written", FileMode::OwnerOnly);
    ASSERT_FALSE(written.has_value());
    EXPECT_EQ(written.error().kind, FsErrorKind::Exists);
    auto onto = files.move_replace(regular(), link);
    ASSERT_FALSE(onto.has_value());
    EXPECT_EQ(onto.error().kind, FsErrorKind::NotRegular);
    auto from = files.move_replace(link, dir.path() / "moved.json");
    ASSERT_FALSE(from.has_value());
    EXPECT_EQ(from.error().kind, FsErrorKind::NotRegular);
    auto lock = files.lock_file(link, 0ms);
    ASSERT_FALSE(lock.has_value());
    EXPECT_EQ(lock.error().kind, FsErrorKind::NotRegular);

    EXPECT_EQ(bytes_of(target_file()), "target");
    EXPECT_EQ(bytes_of(target_folder() / "inside"), "inside");
    EXPECT_EQ(bytes_of(regular()), "regular");
    EXPECT_FALSE(fs::exists(dir.path() / "moved.json"));
  }

  test::TempDir dir;
  WindowsSecureFs files;
};

TEST_F(WindowsSecureFsLinks, ASymbolicLinkIsNeverFollowed) {
  struct Case {
    const char* name;
    fs::path target;
    bool folder;
  } cases[] = {
      {"to-file", target_file(), false},
      {"to-folder", target_folder(), true},
      {"dangling", dir.path() / "missing.json", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path link = dir.path() / c.name;
    ASSERT_TRUE(make_symlink(link, c.target, c.folder)) << "CreateSymbolicLinkW: " << GetLastError();
    if (GetFileAttributesW(link.c_str()) == INVALID_FILE_ATTRIBUTES) {
      GTEST_SKIP() << "CreateSymbolicLinkW answered success but made no link (wine's stub)";
    }
    expect_refused_as_link(link);
    // Removing takes the link away, never what it points at.
    EXPECT_TRUE(files.remove_file(link));
    EXPECT_EQ(fs::symlink_status(link).type(), fs::file_type::not_found);
  }
  EXPECT_EQ(bytes_of(target_file()), "target");
  EXPECT_EQ(bytes_of(target_folder() / "inside"), "inside");
}

TEST_F(WindowsSecureFsLinks, AJunctionIsNeverFollowed) {
  const fs::path junction = dir.path() / "junction";
  if (!make_junction(junction, target_folder())) {
    const DWORD code = GetLastError();
    if (code == ERROR_NOT_SUPPORTED || code == ERROR_INVALID_FUNCTION) {
      GTEST_SKIP() << "the file system sets no reparse point (wine answers ERROR_NOT_SUPPORTED)";
    }
    FAIL() << "FSCTL_SET_REPARSE_POINT: " << code;
  }
  expect_refused_as_link(junction);
  // It is no folder to empty and remove either; removing takes the junction away, never what
  // it points at.
  auto folder_removed = files.remove_empty_folder(junction);
  ASSERT_FALSE(folder_removed.has_value());
  EXPECT_EQ(folder_removed.error().kind, FsErrorKind::NotRegular);
  EXPECT_TRUE(files.remove_file(junction));
  EXPECT_EQ(bytes_of(target_folder() / "inside"), "inside");
}

// What every operation above asks of an entry, from the attributes and the reparse tag the
// system answers, for the kinds wine cannot make.
TEST(WindowsSecureFsKinds, NameSurrogatesAreLinksAndOtherReparsePointsThemselves) {
  constexpr DWORD CLOUD_TAG = 0x9000001Au;  // IO_REPARSE_TAG_CLOUD_1
  struct Case {
    const char* name;
    DWORD attributes;
    DWORD tag;
    EntryKind kind;
  } cases[] = {
      {"symbolic link to a file", FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_ARCHIVE, IO_REPARSE_TAG_SYMLINK,
       EntryKind::Link},
      {"symbolic link to a folder", FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY, IO_REPARSE_TAG_SYMLINK,
       EntryKind::Link},
      {"junction", FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY, IO_REPARSE_TAG_MOUNT_POINT,
       EntryKind::Link},
      {"tag unknown", FILE_ATTRIBUTE_REPARSE_POINT, NAME_SURROGATE_TAG_BIT, EntryKind::Link},
      {"deduplicated file", FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_ARCHIVE, IO_REPARSE_TAG_DEDUP,
       EntryKind::Regular},
      {"cloud folder", FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY, CLOUD_TAG, EntryKind::Directory},
      {"a tag without the attribute", FILE_ATTRIBUTE_ARCHIVE, IO_REPARSE_TAG_SYMLINK, EntryKind::Regular},
      {"read-only file", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE, 0, EntryKind::Regular},
      {"folder", FILE_ATTRIBUTE_DIRECTORY, 0, EntryKind::Directory},
      {"device", FILE_ATTRIBUTE_DEVICE, 0, EntryKind::Special},
  };
  for (const auto& c : cases) EXPECT_EQ(entry_kind(c.attributes, c.tag), c.kind) << c.name;
}

// A device opens like a file but is none: it is never read or locked as one, and a replace or
// a move onto it is refused before anything is written. No file information comes for a device
// name (wine answers ERROR_BAD_DEV_TYPE), so those two refuse it as an I/O failure.
TEST_F(WindowsSecureFsLinks, ADeviceIsRefused) {
  const fs::path in_folder = dir.path() / "NUL";
  for (const fs::path& device : {fs::path(L"\\\\.\\NUL"), fs::path(L"NUL"), in_folder}) {
    SCOPED_TRACE(device.string());
    auto read = files.read_file(device);
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error().kind, FsErrorKind::NotRegular) << read.error().detail;
    EXPECT_FALSE(files.lock_file(device, 0ms).has_value());
    EXPECT_FALSE(files.replace_file(device, "replaced", FileMode::OwnerOnly).has_value());
    EXPECT_FALSE(files.move_replace(regular(), device).has_value());
    EXPECT_EQ(bytes_of(regular()), "regular");
  }
  // One in a folder is opened, and refused on the open handle.
  auto lock = files.lock_file(in_folder, 0ms);
  ASSERT_FALSE(lock.has_value());
  EXPECT_EQ(lock.error().kind, FsErrorKind::NotRegular) << lock.error().detail;
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir.path())) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"regular.json", "target-folder", "target.json"}));
}

}  // namespace
}  // namespace rz::platform
